#!/usr/bin/env bash
# Installs what is missing, builds nfgen with its tests and benchmarks, and runs every test
# against private sound servers, which it stops again however the tests end, in random order,
# and the unit and window test programs once more with their tests shuffled; then does the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes the field conversion
# for a minute. NFGEN_TEST_SEED=N repeats a shuffle; NFGEN_TEST_BUILDS=release,sanitize,fuzz
# (the default) names the builds to test, for a second release in CI that need not repeat what
# the first one's sanitizers and fuzzer found.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/test
sanitized=$root/build/sanitize
# Each step's time on its own line, for CI's log.
step_start=$SECONDS
took() {
    echo "test.sh: $1 took $((SECONDS - step_start)) s"
    step_start=$SECONDS
}
bash "$root/scripts/install-deps.sh" test
took "installing"
builds=,${NFGEN_TEST_BUILDS:-release,sanitize,fuzz},
for b in ${builds//,/ }; do
    [[ $b == @(release|sanitize|fuzz) ]] || { echo "$0: no build named $b" >&2; exit 2; }
done
wanted() { [[ $builds == *,$1,* ]]; }

# CTest's fixtures start the private sound servers (PipeWire, PulseAudio) for the tests that
# play and stop them after them; should ctest itself be ended early, this stops them all the
# same.
trap 'for b in "$build" "$sanitized"; do
          bash "$root/scripts/sound-server.sh" stop-all "$b"
      done' EXIT

# The seed that gtest shuffles with, printed so that an order that fails can be run again.
seed=${NFGEN_TEST_SEED:-$((RANDOM % 99999 + 1))}
shuffled() {
    local tests=$1/tests program
    echo "shuffling the unit and window tests with seed $seed (NFGEN_TEST_SEED=$seed repeats it)"
    for program in generator_test sequence_test alignment_test sine_fit_test strtoint_test \
        scene_graph_test vcl_test steps_test sweep_test ui_test; do
        QT_QPA_PLATFORM=offscreen "$tests/$program" --gtest_shuffle --gtest_random_seed="$seed" \
            --gtest_brief=1
    done
}

if wanted release; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j2
    took "the release build"
    # One test at a time: the tests that play take turns at the one sink anyway (a resource
    # lock), and on two cores -j2 made the whole run no faster.
    ctest --test-dir "$build" --output-on-failure --timeout 300 --schedule-random
    shuffled "$build"
    took "the release build's tests"
fi

if wanted sanitize; then
    cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DNFGEN_SANITIZE=address,undefined -DNFGEN_BUILD_BENCHMARKS=OFF
    cmake --build "$sanitized" -j2
    took "the sanitizer build"
    # The suppressions unlisted at exit: a program whose standard error a test reads ends with
    # its own last line.
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1
    # No EGL vendor for the programs: on Wayland Qt's client opens EGL, Mesa loads its software
    # driver, and unloads it at exit with blocks that only the driver pointed to, which
    # LeakSanitizer then reports from a module it can no longer name. The windows draw in
    # shared memory all the same.
    export __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json
    ctest --test-dir "$sanitized" --output-on-failure --timeout 300 --schedule-random
    shuffled "$sanitized"
    took "the sanitizer build's tests"
fi

if wanted fuzz; then
    # libFuzzer needs clang: a project of its own. New inputs go to a scratch folder, the
    # committed corpus stays as it is.
    fuzz=$root/build/fuzz
    cmake -S "$root/tests/fuzz" -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Release
    cmake --build "$fuzz" -j2
    rm -rf "$fuzz/corpus" && mkdir -p "$fuzz/corpus"
    "$fuzz/strtoint_fuzzer" -max_total_time=60 -print_final_stats=1 -artifact_prefix="$fuzz/" \
        "$fuzz/corpus" "$root/tests/fuzz/corpus"
    took "the fuzz build and its minute"
fi
