#!/usr/bin/env bash
# Installs what is missing, builds nfgen (Release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DNFGEN_BUILD_TESTS=OFF -DNFGEN_BUILD_BENCHMARKS=OFF
cmake --build "$root/build/release" -j2
exec "$root/build/release/nfgen"
