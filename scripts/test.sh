#!/usr/bin/env bash
# Installs what is missing, builds nfgen with its tests and benchmarks, and runs every test
# against a private sound server, which it stops again however the tests end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/test
bash "$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2

# CTest's fixture starts the private sound server for the tests that play and stops it after
# them; should ctest itself be ended early, this stops it all the same.
trap 'bash "$root/scripts/sound-server.sh" stop "$build/tests/sound-server"' EXIT
# One test at a time: the recording tests share the one sink.
ctest --test-dir "$build" --output-on-failure --timeout 300
