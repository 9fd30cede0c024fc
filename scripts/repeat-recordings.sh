#!/usr/bin/env bash
# Runs the recording suites again and again on one private sound server, to tell a fault of
# ours from the server dropping or repeating a quantum. Each failed run keeps its output and
# what the server logged meanwhile (PipeWire at log level 3, which reports xruns). Needs the
# test build.
#   bash scripts/repeat-recordings.sh [RUNS] [load]   load: one busy loop on the second CPU
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-100}
load=${2:-}
tests=$root/build/test/tests
[[ -x $tests/playback_test && -x $tests/ui_playback_test ]] ||
    { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }

out=$(mktemp -d /tmp/nfgen-repeat.XXXXXX)
server=$out/server
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    bash "$root/scripts/sound-server.sh" stop "$server"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
PIPEWIRE_DEBUG=3 bash "$root/scripts/sound-server.sh" start "$server"
source "$server/env"
if [[ $load == load ]]; then
    taskset -c 1 sh -c 'while :; do :; done' &
    pids+=($!)
fi

failed=0
for run in $(seq "$runs"); do
    for suite in playback_test ui_playback_test; do
        declare -A before=()
        for log in "$server"/*.log; do before[$log]=$(stat -c %s "$log"); done
        if ! QT_QPA_PLATFORM=offscreen timeout 120 "$tests/$suite" >"$out/last.txt" 2>&1; then
            failed=$((failed + 1))
            keep=$out/fail-$run-$suite
            mkdir -p "$keep"
            cp "$out/last.txt" "$keep/output.txt"
            for log in "$server"/*.log; do
                tail -c +"$((before[$log] + 1))" "$log" >"$keep/$(basename "$log")"
            done
            echo "run $run $suite FAILED: $(grep -m3 -E 'slot|Failure|gap' "$keep/output.txt" | tr '\n' ' ')"
            grep -h -i xrun "$keep"/*.log | head -5 || true
        fi
    done
    echo "run $run done, $failed failed so far"
done
echo "$failed failed runs of $((2 * runs)); kept in $out"
