#!/usr/bin/env bash
# From a click to the sound: the built program under X plays its default tone ("Ton ein"),
# and bench/meters/step_latency clicks "+10" CLICKS times a second apart with xdotool,
# recording the sink's monitor natively with each buffer stamped with its cycle's graph time.
# For each click: from CLOCK_MONOTONIC just before xdotool starts (it takes about 5 ms to send
# the click) to the first slot of the new tone at the sink. On both graphs of a private PipeWire
# server, the desktop's (48000 Hz, the quantum free) and the tests' (44100 Hz, quantum 512),
# unloaded and with LOOPS busy loops at nice 0. Nothing pinned. Needs the test build;
# NFGEN_PROGRAM=FILE measures another build of the program.
#   bash scripts/measure/latency.sh [CLICKS] [LOOPS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
clicks=${1:-20}
loops=${2:-8}
meter=$build/bench/meters/step_latency
need_test_build "$program" "$meter"
bash "$root/scripts/install-deps.sh" measure

scratch work latency
start_x "$work/x"

# One run: the program's default tone, CLICKS steps of "+10", with LOAD busy loops.
run() {
    local rate=$1 load=$2
    start_program "$work/player.log"
    click Button1    # Ton ein
    point_at Button4 # +10
    busy_loops "$load"
    sleep 1
    "$meter" "$rate" "$clicks" xdotool click 1 | tail -1
    end_busy_loops
    kill "$playing"; wait "$playing" 2>/dev/null || true
}

for graph in desktop pipewire; do
    start_sound_server "$work/server" "$graph"
    rate=44100
    [[ $graph == desktop ]] && rate=48000
    for load in 0 "$loops"; do
        printf "%-8s %6s Hz, %d busy loops: " "$graph" "$rate" "$load"
        run "$rate" "$load"
    done
done
