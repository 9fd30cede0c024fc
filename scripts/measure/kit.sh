# Sourced by the measuring tools: what they start and how it ends. Nothing a tool starts
# outlives it, whether it ends normally, fails or gets Ctrl-C:
#   at_exit COMMAND...          runs COMMAND when the tool ends, newest first; before those,
#                               every process that the tool started and that still runs ends
#   scratch VAR NAME            a new folder /tmp/nfgen-NAME.XXXXXX in VAR, removed at the end
#   start_sound_server DIR KIND [pinned]
#                               a private server (scripts/sound-server.sh: pipewire, desktop,
#                               switching, pulseaudio) in DIR, its environment exported; pinned:
#                               its processes on $cpu. Starting in DIR again replaces it.
#   start_x DIR [pinned]        Xvfb with Openbox, DISPLAY pointed at it, their logs in DIR
#   start_program LOG [COMMAND...]
#                               $program under X (xcb), through COMMAND if given (taskset,
#                               valgrind, ...): its pid in $playing, its window in $window, its
#                               output in LOG, shown when no window appears
#   click CONTROL, point_at CONTROL, type_into CONTROL TEXT
#                               a click on the window's control (Button1, Edit4, ...), the mouse
#                               over it, text typed into the field
#   busy_loops N [CPU], end_busy_loops
#                               N loops that keep a CPU busy each (all on CPU if given), at nice 0
#   run_time PID...             nanoseconds that every thread of the processes has run so far
#   player_cpu NAME COMMAND...  COMMAND played on $cpu, then after 2 s its run time and that of
#                               the server's processes (${servers[@]}) over $seconds, appended
#                               to $results as "NAME own server whole", % of one core
#   need_test_build FILE...     stops unless the test build has made each FILE
#   median, worst               of the numbers on standard input, one a line
# The tools run with `set -euo pipefail`; $root is the project, $build the test build, or the
# build in NFGEN_BUILD (one made on another release, say); $cpu the CPU that what is pinned runs
# on, 0 or NFGEN_CPU (another, beside a run that holds CPU 0).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${NFGEN_BUILD:-$root/build/test}
cpu=${NFGEN_CPU:-0}
program=${NFGEN_PROGRAM:-$build/nfgen}

kit_cleanups=()
at_exit() {
    # A clean-up registered in a subshell would be lost with it.
    if [[ $BASHPID != "$$" ]]; then
        echo "at_exit $* called in a subshell: nothing would run it" >&2
        exit 70
    fi
    kit_cleanups+=("$(printf '%q ' "$@")")
}

# The pids of every process below this shell, running (not yet reaped ones left out), read from
# /proc without starting one more.
kit_descendants() {
    local -A children=()
    local stat pid fields state ppid
    for stat in /proc/[0-9]*/stat; do
        read -r fields 2>/dev/null <"$stat" || continue
        pid=${stat#/proc/} pid=${pid%/stat}
        # The name in parentheses may hold blanks; the fields after it do not.
        read -r state ppid _ <<<"${fields##*) }"
        [[ $state == Z ]] || children[$ppid]+="$pid "
    done
    local queue=("$$") parent child
    kit_found=()
    while [[ ${#queue[@]} -gt 0 ]]; do
        parent=${queue[0]} queue=("${queue[@]:1}")
        for child in ${children[$parent]:-}; do
            kit_found+=("$child") queue+=("$child")
        done
    done
}

kit_end_descendants() {
    kit_descendants
    [[ ${#kit_found[@]} -gt 0 ]] || return 0
    kill -TERM "${kit_found[@]}" 2>/dev/null || true
    local _
    for _ in $(seq 40); do
        kit_descendants
        [[ ${#kit_found[@]} -gt 0 ]] || return 0
        sleep 0.05
    done
    kill -KILL "${kit_found[@]}" 2>/dev/null || true
}

kit_exit() {
    local status=$? i
    # A second Ctrl-C must not cut the clean-up short.
    trap '' INT TERM
    trap - EXIT
    kit_end_descendants
    for ((i = ${#kit_cleanups[@]} - 1; i >= 0; i--)); do
        eval "${kit_cleanups[i]}" || true
    done
    exit "$status"
}
trap kit_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

scratch() {
    local -n folder=$1
    folder=$(mktemp -d "/tmp/nfgen-$2.XXXXXX")
    at_exit rm -rf "$folder"
}

declare -A kit_servers=()
start_sound_server() {
    local dir=$1 kind=$2
    # Registered first: a server that fails half-way is stopped as well.
    [[ -n ${kit_servers[$dir]:-} ]] || at_exit bash "$root/scripts/sound-server.sh" stop "$dir"
    kit_servers[$dir]=1
    bash "$root/scripts/sound-server.sh" start "$dir" "$kind"
    source "$dir/env"
    if [[ ${3:-} == pinned ]]; then
        bash "$root/scripts/sound-server.sh" pin "$dir" "$cpu"
    fi
}

# Waits up to 5 s for COMMAND to succeed.
kit_await() {
    local _
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

start_x() {
    local dir=$1 pin=()
    [[ ${2:-} == pinned ]] && pin=(taskset -c "$cpu")
    mkdir -p "$dir"
    # Xvfb picks a free display and writes its number once it takes clients.
    "${pin[@]}" Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$dir/display" \
        2>"$dir/xvfb.log" &
    if ! kit_await test -s "$dir/display"; then
        echo "Xvfb did not start within 5 s; it said:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$(<"$dir/display")
    openbox >"$dir/openbox.log" 2>&1 &
    if ! kit_await kit_window_manager_runs; then
        echo "Openbox did not manage $DISPLAY within 5 s; it said:" >&2
        cat "$dir/openbox.log" >&2
        return 1
    fi
}

kit_window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# How long start_program waits for the window, in seconds (longer under valgrind).
window_wait=10
start_program() {
    local log=$1
    shift
    QT_QPA_PLATFORM=xcb "$@" "$program" >"$log" 2>&1 &
    playing=$!
    # --foreground: in a process group of its own, xdotool would not get the terminal's Ctrl-C.
    window=$(timeout --foreground "$window_wait" xdotool search --sync --onlyvisible \
        --name "Vers.3.2" | head -1) || true
    if [[ -z $window ]]; then
        echo "nfgen's window did not appear within $window_wait s; it said:" >&2
        cat "$log" >&2
        return 1
    fi
    # Mapped is not yet drawn: the first click would miss.
    sleep 0.5
}

# The middles of the window's controls in its client area, as tests/x11_test.cpp clicks them.
declare -A kit_controls=(
    [Button1]="60 268" [Button2]="172 268" [BitBtn1]="284 268"
    [Button3]="268 68" [Button4]="308 68" [Button6]="268 148" [Button5]="308 148"
    [Edit1]="156 66" [Edit3]="76 210" [Edit4]="188 210" [Button7]="277 212"
)
# The control's middle as two words in kit_at.
kit_control() {
    read -r -a kit_at <<<"${kit_controls[$1]:-}"
    [[ ${#kit_at[@]} -eq 2 ]] || { echo "the window has no control $1" >&2; return 1; }
}
point_at() {
    kit_control "$1"
    xdotool mousemove --sync --window "$window" "${kit_at[@]}"
}
click() {
    kit_control "$1"
    xdotool mousemove --sync --window "$window" "${kit_at[@]}" click 1
}
type_into() {
    kit_control "$1"
    xdotool mousemove --sync --window "$window" "${kit_at[@]}" click 1 key ctrl+a type "$2"
}

busy=()
busy_loops() {
    local n=$1 pin=() i
    [[ -n ${2:-} ]] && pin=(taskset -c "$2")
    for ((i = 0; i < n; i++)); do
        "${pin[@]}" bash -c 'while :; do :; done' &
        busy+=($!)
    done
}
end_busy_loops() {
    [[ ${#busy[@]} -gt 0 ]] || return 0
    kill "${busy[@]}"
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
}

run_time() {
    local pid sum=0
    for pid in "$@"; do
        sum=$((sum + $(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }')))
    done
    echo "$sum"
}

player_cpu() {
    local name=$1 player
    shift
    taskset -c "$cpu" "$@" >/dev/null 2>&1 &
    player=$!
    sleep 2
    local p0 s0 p1 s1
    p0=$(run_time "$player"); s0=$(run_time "${servers[@]}")
    sleep "$seconds"
    p1=$(run_time "$player"); s1=$(run_time "${servers[@]}")
    kill "$player"; wait "$player" 2>/dev/null || true
    awk -v n="$name" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v t="$seconds" \
        'BEGIN { f = 100 / (t * 1e9); printf "%-12s %7.2f %7.2f %7.2f\n", n, p * f, s * f, (p + s) * f }' |
        tee -a "$results"
}

need_test_build() {
    local file
    for file in "$@"; do
        [[ -x $file ]] || { echo "$file is missing: build the tests first (bash scripts/test.sh)" >&2; exit 1; }
    done
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
worst() {
    sort -g | tail -1
}
