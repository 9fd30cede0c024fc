#!/usr/bin/env bash
# The x mode of sweep.sh (which says what it measures): the built program under a private X
# server.
#   bash scripts/measure/sweep-x.sh [ROUNDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
rounds=${1:-5}
meter=$build/bench/meters/sweep_meter
need_test_build "$program" "$meter"

scratch work sweep-x
start_sound_server "$work/server" pipewire pinned
echo "pipewire, wireplumber, pipewire-pulse and the program pinned to CPU $cpu"
x=$work/x
start_x "$x" pinned
echo "Xvfb on $DISPLAY pinned to CPU $cpu too, Openbox beside it"
# Kept after the end, for a closer look.
kept=$(mktemp -d /tmp/nfgen-sweep-x.XXXXXX)

# Nanoseconds that the program's window thread has run so far.
window_runtime() {
    awk '{ print $1 + 0 }' /proc/"$playing"/task/"$playing"/schedstat 2>/dev/null || echo 0
}

# Ticks (1/100 s) that the hypervisor took that CPU away from this machine so far.
stolen_ticks() {
    awk -v c="cpu$cpu" '$1 == c { print $9 }' /proc/stat
}

# Over SECONDS, in % of one core: the program's share ($share), its window thread's
# ($window_share), and the time stolen from its CPU ($stolen).
measure_over() {
    local all0 window0 stolen0
    all0=$(run_time "$playing") window0=$(window_runtime) stolen0=$(stolen_ticks)
    sleep "$1"
    read -r share window_share stolen < <(awk -v a0="$all0" -v a1="$(run_time "$playing")" \
        -v w0="$window0" -v w1="$(window_runtime)" -v s0="$stolen0" -v s1="$(stolen_ticks)" -v s="$1" \
        'BEGIN { printf "%.2f %.2f %.2f\n", (a1 - a0) / (s * 1e7), (w1 - w0) / (s * 1e7), (s1 - s0) / s }')
}

printf "%-6s %7s %8s %9s %8s %8s %9s %8s %10s %10s %7s\n" round "tone %" "sweep %" "nested %" \
    "window %" "stolen %" "Hz/s" "sound s" "median ms" "longest ms" ">30 ms"
tones=() sweeps=() nesteds=() rates=() longest=()
for round in $(seq "$rounds"); do
    start_program "$x/program.log" taskset -c "$cpu"
    click Button1               # Ton ein
    sleep 1
    measure_over 8
    tone=$share
    click Button2               # Ton aus
    type_into Edit3 300
    type_into Edit4 700
    pw-record -P stream.capture.sink=true --target "$NFGEN_TEST_SINK" --rate 44100 --channels 2 \
        --format s16 "$x/sweep.wav" &
    recording=$!
    sleep 0.5
    click Button7               # Start/Repeat: 400 steps, 10 s
    sleep 1
    measure_over 8
    sweep=$share sweep_window=$window_share sweep_stolen=$stolen
    sleep 2
    kill -INT "$recording"
    wait "$recording" 2>/dev/null || true
    cp "$x/sweep.wav" "$kept/round-$round.wav"
    # The sweep started again while it runs, the second inside the first's pause.
    click Button7
    sleep 1
    click Button7
    sleep 1
    measure_over 5
    nested=$share
    click Button2               # Ton aus ends both
    click BitBtn1               # Close
    wait "$playing" || true
    "$meter" "$x/sweep.wav" 300 700 >"$x/meter" || true
    read -r _ rate < <(grep '^rate' "$x/meter")
    read -r _ sound < <(grep '^sound' "$x/meter")
    read -r _ _ _ median_ms _ longest_ms _ over < <(grep '^pauses' "$x/meter")
    printf "%-6s %7s %8s %9s %8s %8s %9s %8s %10s %10s %7s\n" "$round" "$tone" "$sweep" "$nested" \
        "$sweep_window" "$sweep_stolen" "$rate" "$sound" "$median_ms" "$longest_ms" "$over"
    tones+=("$tone") sweeps+=("$sweep") nesteds+=("$nested") rates+=("$rate") longest+=("$longest_ms")
done
tone=$(printf '%s\n' "${tones[@]}" | median)
sweep=$(printf '%s\n' "${sweeps[@]}" | median)
nested=$(printf '%s\n' "${nesteds[@]}" | median)
rate=$(printf '%s\n' "${rates[@]}" | median)
worst_rate=$(printf '%s\n' "${rates[@]}" | sort -g | head -1)
worst_sweep=$(printf '%s\n' "${sweeps[@]}" | worst)
worst_pause=$(printf '%s\n' "${longest[@]}" | worst)
printf "%-6s %7s %8s %9s %8s %8s %9s\n" median "$tone" "$sweep" "$nested" "" "" "$rate"
awk -v t="$tone" -v s="$sweep" -v ws="$worst_sweep" -v r="$rate" -v wr="$worst_rate" -v wp="$worst_pause" 'BEGIN {
    printf "sweep above the steady tone: %+.2f percentage points of one core (worst sweep %.2f %%)\n", s - t, ws
    printf "sweep rate: %.3f Hz/s against 40 (%+.2f %%), slowest round %.3f (%+.2f %%)\n", r, 100 * (r / 40 - 1), wr, 100 * (wr / 40 - 1)
    printf "longest pause of all rounds: %s ms\n", wp
}'
echo "the recordings: $kept"
