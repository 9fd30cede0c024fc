#!/usr/bin/env bash
# Every measuring tool relies on the kit to end what it started. tool.sh starts a sound server,
# X, busy loops and a pipe through it and ends normally, with a failure and with Ctrl-C in the
# middle (SIGINT to its process group, as the terminal sends it). Each time the tool must end
# with its own status, and none of the processes it started, in its session or the server's
# daemons outside it, nor its scratch folder, may be left.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/nfgen-kit-cleanup.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# Whether PID still runs (an ended child that init has not reaped yet does not).
running() {
    local fields
    read -r fields 2>/dev/null <"/proc/$1/stat" || return 1
    [[ ${fields##*) } != Z* ]]
}

describe() {
    local pid=$1
    echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
}

for mode in normal failure interrupted; do
    record=$work/$mode.record go=$work/$mode.go
    # In a session of its own, and with SIGINT as a terminal leaves it: a background job of
    # this script would inherit it ignored.
    setsid --wait env --default-signal=INT bash "$here/tool.sh" "$mode" "$record" "$go" \
        >"$work/$mode.out" 2>&1 &
    tool=$!
    for _ in $(seq 600); do
        grep -qx ready "$record" 2>/dev/null && break
        running "$tool" || break
        sleep 0.1
    done
    if ! grep -qx ready "$record" 2>/dev/null; then
        echo "$mode: the tool did not get ready; it said:"
        cat "$work/$mode.out"
        exit 1
    fi
    session=$(awk '$1 == "pid" { print $2 }' "$record")
    folder=$(awk '$1 == "folder" { print $2 }' "$record")
    # Everything in the tool's session but the tool itself, and the server's daemons.
    started=($(ps -o pid= -s "$session" | awk -v tool="$session" '$1 != tool'))
    started+=($(awk '$1 == "server" { print $2 }' "$record"))
    touch "$go"
    [[ $mode == interrupted ]] && { sleep 0.5; kill -INT -- "-$session"; }
    for _ in $(seq 300); do
        running "$tool" || break
        sleep 0.1
    done
    if running "$tool"; then
        echo "$mode: the tool did not end within 30 s; it said:"
        cat "$work/$mode.out"
        kill -KILL -- "-$session"
        exit 1
    fi
    status=0
    wait "$tool" || status=$?

    expected=0
    [[ $mode == failure ]] && expected=1
    [[ $mode == interrupted ]] && expected=130
    left=()
    for pid in "${started[@]}"; do
        running "$pid" && left+=("$pid")
    done
    if [[ $status -ne $expected || ${#left[@]} -gt 0 || -e $folder ]]; then
        failures=$((failures + 1))
        folder_state=removed
        [[ -e $folder ]] && folder_state=left
        echo "$mode: FAILED: status $status (expected $expected)," \
            "${#left[@]} of ${#started[@]} processes left, folder $folder $folder_state"
        for pid in "${left[@]}"; do echo "    left: $(describe "$pid")"; done
        sed 's/^/    said: /' "$work/$mode.out"
        kill -KILL "${left[@]}" 2>/dev/null || true
    else
        echo "$mode: status $status, all ${#started[@]} processes it started ended, its folder removed"
    fi
done
exit $((failures > 0))
