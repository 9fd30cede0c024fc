#!/usr/bin/env bash
# Refreshes README's picture of nfgen's window from the X11 test, which takes it under Xvfb
# with Openbox drawing the title bar and frame, as the window opens.
#   bash scripts/screenshot.sh [OUTPUT.png]   (default docs/screenshot.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
output=${1:-$root/docs/screenshot.png}
build=$root/build/test
bash "$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2 --target x11_test

work=$(mktemp -d /tmp/nfgen-screenshot.XXXXXX)
trap 'bash "$root/scripts/sound-server.sh" stop "$work/server"; rm -rf "$work"' EXIT
bash "$root/scripts/sound-server.sh" start "$work/server"
source "$work/server/env"
NFGEN_ARTIFACTS=$work "$build/tests/x11_test" --gtest_filter='X11.TonEin*'
mkdir -p "$(dirname "$output")"
cp "$work/screenshot.png" "$output"
echo "wrote $output"
