#!/usr/bin/env bash
# What one repaint of the frequency field costs during a sweep, in instructions: the built
# program under valgrind's callgrind in a private X session (Xvfb with Openbox, xcb), a sweep of
# 40 steps clicked with xdotool, collection only inside the paint-and-flush of Qt's repaint
# manager. Instructions do not swing with the machine's load as times do. Prints the cost per
# repaint and the functions that take most of it (inclusive). Needs the test build.
#   bash scripts/measure/repaint-profile.sh [OUTPUT_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
need_test_build "$program"
command -v valgrind >/dev/null || bash "$root/scripts/install-deps.sh" measure
if [[ -n ${1:-} ]]; then
    out=$1
    mkdir -p "$out"
else
    # Kept after the end: the profile is what it is for.
    out=$(mktemp -d /tmp/nfgen-profile.XXXXXX)
fi
scratch work repaint
start_sound_server "$work/server" pipewire pinned
start_x "$work/x"

# Valgrind takes its time to bring the window up.
window_wait=60
start_program "$out/program.log" valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out.%p" \
    --collect-atstart=no --toggle-collect='*QWidgetRepaintManager::paintAndFlush*'
sleep 1.5
type_into Edit3 300
type_into Edit4 340
sleep 1
# Only the sweep's repaints: counted from its click to well after its last step.
callgrind_control --zero "$playing" >/dev/null
click Button7 # Start/Repeat
sleep 8
callgrind_control --dump=sweep "$playing" >/dev/null
click BitBtn1 # Close
wait "$playing" || true
dump=$(ls "$out"/callgrind.out.*.1)
total=$(callgrind_annotate "$dump" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
echo "instructions in paint-and-flush during 40 steps: $total, $((total / 40)) a step"
# awk reads to the end: head would close the pipe early, and pipefail end the tool with it.
callgrind_annotate --inclusive=yes "$dump" | awk '/^Ir/ { shown = 1 } shown && lines++ < 45'
echo "profile in $dump"
