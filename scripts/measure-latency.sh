#!/usr/bin/env bash
# From a click to the sound: the built program under X plays its default tone ("Ton ein"),
# and tests/helpers/step_latency clicks "+10" CLICKS times a second apart with xdotool,
# recording the sink's monitor natively with each buffer stamped with its cycle's graph time.
# For each click: from CLOCK_MONOTONIC just before xdotool starts (it takes about 5 ms to send
# the click) to the first slot of the new tone at the sink. On both graphs of a private PipeWire
# server, the desktop's (48000 Hz, the quantum free) and the tests' (44100 Hz, quantum 512),
# unloaded and with LOOPS busy loops at nice 0. Nothing pinned. Needs the test build.
#   bash scripts/measure-latency.sh [CLICKS] [LOOPS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
clicks=${1:-20}
loops=${2:-8}
program=${NFGEN_PROGRAM:-$root/build/test/nfgen}
meter=$root/build/test/tests/helpers/step_latency
[[ -x $program && -x $meter ]] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" measure

work=$(mktemp -d /tmp/nfgen-latency.XXXXXX)
server=$work/server
busy=() playing=
cleanup() {
    [[ -n $playing ]] && kill "$playing" 2>/dev/null
    [[ ${#busy[@]} -gt 0 ]] && kill "${busy[@]}" 2>/dev/null
    stop_x 2>/dev/null || true
    bash "$root/scripts/sound-server.sh" stop "$server"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

x=$work/x
source "$root/scripts/private-x.sh"

# One run: the program's default tone, CLICKS steps of "+10", with LOAD busy loops.
run() {
    local rate=$1 load=$2 window i
    QT_QPA_PLATFORM=xcb "$program" >"$work/player.log" 2>&1 &
    playing=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name "Vers.3.2" | head -1) || true
    [[ -n $window ]] || { echo "nfgen's window did not appear:" >&2; cat "$work/player.log" >&2; exit 1; }
    sleep 0.5
    xdotool mousemove --sync --window "$window" 60 268 click 1 # Ton ein
    xdotool mousemove --sync --window "$window" 308 68          # over +10
    for i in $(seq "$load"); do
        (while :; do :; done) &
        busy+=($!)
    done
    sleep 1
    "$meter" "$rate" "$clicks" xdotool click 1 | tail -1
    [[ ${#busy[@]} -gt 0 ]] && { kill "${busy[@]}"; wait "${busy[@]}" 2>/dev/null || true; }
    busy=()
    kill "$playing"; wait "$playing" 2>/dev/null || true
    playing=
}

for graph in desktop pipewire; do
    bash "$root/scripts/sound-server.sh" start "$server" "$graph"
    source "$server/env"
    rate=44100
    [[ $graph == desktop ]] && rate=48000
    for load in 0 "$loops"; do
        printf "%-8s %6s Hz, %d busy loops: " "$graph" "$rate" "$load"
        run "$rate" "$load"
    done
done
