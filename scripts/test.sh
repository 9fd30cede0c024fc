#!/usr/bin/env bash
# Installs what is missing, builds nfgen with its tests and benchmarks, and runs every test
# against a private sound server, which it stops again however the tests end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/test
bash "$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2

server=$(mktemp -d /tmp/nfgen-sound.XXXXXX)
trap 'bash "$root/scripts/sound-server.sh" stop "$server"; rm -rf "$server"' EXIT
bash "$root/scripts/sound-server.sh" start "$server"
source "$server/env"

# One test at a time: the recording tests share the one sink.
ctest --test-dir "$build" --output-on-failure --timeout 300
