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

display=:$((90 + RANDOM % 9))
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox &
pids+=($!)
sleep 0.5
QT_QPA_PLATFORM=xcb "$program" &
pids+=($!)
xdotool search --sync --name "Vers.3.2" >/dev/null
sleep 1
mkdir -p "$(dirname "$output")"
import -window root -crop 420x400+170+90 +repage "$output"
echo "wrote $output"
