#!/usr/bin/env bash
# Takes a picture of nfgen's window as a person sees it: under Xvfb with a window manager
# (Openbox) drawing the title bar and frame.
#   bash scripts/screenshot.sh [OUTPUT.png]   (default docs/screenshot.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=${1:-$root/docs/screenshot.png}
program=$root/build/release/nfgen
bash "$root/scripts/install-deps.sh" screenshot
[[ -x $program ]] || {
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DNFGEN_BUILD_TESTS=OFF -DNFGEN_BUILD_BENCHMARKS=OFF
    cmake --build "$root/build/release" -j2
}

pids=()
work=$(mktemp -d /tmp/nfgen-screenshot.XXXXXX)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
# Xvfb picks a free display itself and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" &
pids+=($!)
read -r -t 10 number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number
openbox &
pids+=($!)
sleep 0.5
QT_QPA_PLATFORM=xcb "$program" &
pids+=($!)
timeout 10 xdotool search --sync --name "Vers.3.2" >/dev/null ||
    { echo "the window did not appear" >&2; exit 1; }
sleep 1
mkdir -p "$(dirname "$output")"
import -window root -crop 420x400+170+90 +repage "$output"
echo "wrote $output"
