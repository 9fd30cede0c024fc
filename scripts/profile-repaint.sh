#!/usr/bin/env bash
# What one repaint of the frequency field costs during a sweep, in instructions: the built
# program under valgrind's callgrind in a private X session (Xvfb with Openbox, xcb), a sweep of
# 40 steps clicked with xdotool, collection only inside the paint-and-flush of Qt's repaint
# manager. Instructions do not swing with the machine's load as times do. Prints the cost per
# repaint and the functions that take most of it (inclusive). Needs the test build.
#   bash scripts/profile-repaint.sh [OUTPUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$root/build/test/nfgen
[[ -x $program ]] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
command -v valgrind >/dev/null || bash "$root/scripts/install-deps.sh" measure
out=${1:-$(mktemp -d /tmp/nfgen-profile.XXXXXX)}
mkdir -p "$out"
source "$root/scripts/pinned-server.sh"
x=$out/x
source "$root/scripts/private-x.sh"
trap 'stop_x; cleanup' EXIT

QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out.%p" \
    --collect-atstart=no --toggle-collect='*QWidgetRepaintManager::paintAndFlush*' \
    "$program" >"$out/program.log" 2>&1 &
playing=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Vers.3.2" | head -1)
sleep 2
edit() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1 key ctrl+a type "$3"; }
edit 76 210 300
edit 188 210 340
sleep 1
# Only the sweep's repaints: counted from its click to well after its last step.
callgrind_control --zero "$playing" >/dev/null
xdotool mousemove --sync --window "$window" 277 212 click 1
sleep 8
callgrind_control --dump=sweep "$playing" >/dev/null
xdotool mousemove --sync --window "$window" 284 268 click 1
wait "$playing" || true
playing=
dump=$(ls "$out"/callgrind.out.*.1)
total=$(callgrind_annotate "$dump" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
echo "instructions in paint-and-flush during 40 steps: $total, $((total / 40)) a step"
callgrind_annotate --inclusive=yes "$dump" | sed -n '/^Ir/,$p' | head -45
echo "profile in $dump"
