#!/usr/bin/env bash
# Installs what is missing, builds nfgen with its tests and benchmarks, and runs every test
# against a private sound server, which it stops again however the tests end; then builds and
# runs every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# the field conversion for a minute.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/test
sanitized=$root/build/sanitize
bash "$root/scripts/install-deps.sh" test

# CTest's fixture starts the private sound server for the tests that play and stops it after
# them; should ctest itself be ended early, this stops it all the same.
trap 'for b in "$build" "$sanitized"; do bash "$root/scripts/sound-server.sh" stop "$b/tests/sound-server"; done' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j2
# One test at a time: the recording tests share the one sink.
ctest --test-dir "$build" --output-on-failure --timeout 300

cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNFGEN_SANITIZE=address,undefined -DNFGEN_BUILD_BENCHMARKS=OFF
cmake --build "$sanitized" -j2
LSAN_OPTIONS=suppressions=$root/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitized" --output-on-failure --timeout 300

# libFuzzer needs clang: a project of its own. New inputs go to a scratch folder, the
# committed corpus stays as it is.
fuzz=$root/build/fuzz
cmake -S "$root/tests/fuzz" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release
cmake --build "$fuzz" -j2
rm -rf "$fuzz/corpus" && mkdir -p "$fuzz/corpus"
"$fuzz/strtoint_fuzzer" -max_total_time=60 -print_final_stats=1 -artifact_prefix="$fuzz/" \
    "$fuzz/corpus" "$root/tests/fuzz/corpus"
