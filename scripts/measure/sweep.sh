#!/usr/bin/env bash
# The sweep's cost and pace, measured on the real window (tests/helpers/form_runner on Qt's
# offscreen platform) with the real library, on a private sound server. Each round:
#   tone   the process's CPU over 8 s of a steady "Ton ein"
#   sweep  the process's CPU over 8 s of a 300 to 700 Hz sweep, beside it
#   hidden the same with the window hidden: the pauses without the field's 40 repaints a second
#   pace   the rate of a 300 to 700 Hz sweep, from the times at which the window showed 301
#          and 700: 399 pauses of 25 ms, nominally 9.975 s
# CPU is the process's own clock (all its threads, CLOCK_PROCESS_CPUTIME_ID), as a share of one
# core. The server's processes and the program all run on one CPU (0, or NFGEN_CPU): on these
# virtual machines a wake-up sent to a thread on the other vCPU at times stalls for
# milliseconds and makes CPU figures swing tenfold. Needs the test build.
#
# With x, the built program itself under X instead (Xvfb with Openbox, the program on the xcb
# platform, its window shown, clicked and typed at with xdotool), the X server pinned to that
# CPU as well. Each round plays 8 s of a steady tone and a 300 to 700 Hz sweep, then the sweep
# started again inside its own pause (nested, 5 s); CPU is the program's run time (all threads,
# /proc/PID/task/*/schedstat) over 8 s of the first two, beside the window thread's share of
# the sweep and the time that the hypervisor stole from that CPU (steal in /proc/stat)
# meanwhile; the rate and the pauses come from a native recording of the sink
# (pw-record), through bench/meters/sweep_meter (sweep-x.sh).
#   bash scripts/measure/sweep.sh [ROUNDS] [x]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
rounds=${1:-5}
[[ ${2:-} == x ]] && exec bash "$here/sweep-x.sh" "$rounds"
source "$here/kit.sh"
runner=$build/tests/helpers/form_runner
need_test_build "$runner"

scratch work sweep
start_sound_server "$work/server" pipewire pinned
echo "pipewire, wireplumber, pipewire-pulse and the program pinned to CPU $cpu"

# Runs form_runner with the steps given, pinned; its output is left in $work/out.
run() {
    QT_QPA_PLATFORM=offscreen taskset -c "$cpu" "$runner" "$@" >"$work/out" 2>/dev/null || true
}

# The last run's CPU share between its first two "time" lines (WALL CPU, in ns), in % of one
# core.
share() {
    awk '$1 == "time" && ++n == 1 { w = $2; c = $3 }
         $1 == "time" && n == 2 { printf "%.2f", 100 * ($3 - c) / ($2 - w) }' "$work/out"
}

# The last run's sweep rate in Hz/s, from the span of its display.
rate() {
    awk '$1 == "span" { printf "%.3f", 399 / ($2 / 1e9) }' "$work/out"
}

printf "%-6s %9s %9s %9s %9s\n" round "tone %" "sweep %" "hidden %" "Hz/s"
tones=() sweeps=() hiddens=() rates=()
for round in $(seq "$rounds"); do
    run click:Button1 wait:1000 time wait:8000 time
    tone=$(share)
    run type:Edit4=700 click:Button7 wait:1000 time wait:8000 time
    sweep=$(share)
    run hide type:Edit4=700 click:Button7 wait:1000 time wait:8000 time
    hidden=$(share)
    run type:Edit4=700 click:Button7 wait:11000
    pace=$(rate)
    printf "%-6s %9s %9s %9s %9s\n" "$round" "$tone" "$sweep" "$hidden" "$pace"
    tones+=("$tone") sweeps+=("$sweep") hiddens+=("$hidden") rates+=("$pace")
done
tone=$(printf '%s\n' "${tones[@]}" | median)
sweep=$(printf '%s\n' "${sweeps[@]}" | median)
hidden=$(printf '%s\n' "${hiddens[@]}" | median)
pace=$(printf '%s\n' "${rates[@]}" | median)
printf "%-6s %9s %9s %9s %9s\n" median "$tone" "$sweep" "$hidden" "$pace"
awk -v t="$tone" -v s="$sweep" -v h="$hidden" -v r="$pace" 'BEGIN {
    printf "sweep above the steady tone: %+.2f percentage points of one core", s - t
    printf " (%+.2f with the window hidden)\n", h - t
    printf "sweep rate: %.3f Hz/s against 40 (%+.2f %%)\n", r, 100 * (r / 40 - 1)
}'
