#!/usr/bin/env bash
# Plants faults of our own, one at a time, in a copy of the audio library's real-time path
# (process() in platform/audio/pipewire_device.cpp), builds that copy, and runs the test suite
# against it with LD_LIBRARY_PATH, all but the X, Wayland, ALSA and package tests. Each fault is
# a click that a user would hear in every tone, and must fail the suite; the script says which
# tests failed for each and exits 1 if a fault passed. Needs the test build. By hand, about
# three minutes a fault:
#   bash tests/faults/plant-faults.sh [FAULT...]
# The faults (each in every stream, counted in the cycles that it plays; the count is the
# stream's own, since the server gives a new stream the node id of one that has ended, and a
# count by the id let a take's fault pass in its retake):
#   short-silence   once, in the 30th cycle, the first half of the buffer silent while the
#                   tone's time goes on
#   skipped-buffer  every 30th cycle, a buffer's worth of the tone skipped
#   lost-frame      one frame of the tone lost in every cycle
#   silent-start    the tone's first buffer silent
#   silent-cycle    once, in the 30th cycle, the whole buffer silent with the tone held, as an
#                   underrun of the server looks, but at the same place in every take
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/test
[[ -x $build/tests/playback_test ]] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
all=(short-silence skipped-buffer lost-frame silent-start silent-cycle)
faults=("${@:-${all[@]}}")
work=$(mktemp -d /tmp/nfgen-faults.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The code of each fault, after the buffer was filled (or in place of its filling).
plant() {
    local fault=$1 file=$2 after=''
    case $fault in
        short-silence) after='if (cycle == 30) std::memset(samples, 0, length / 2);' ;;
        skipped-buffer) after='if (cycle % 30 == 0 && converter != nullptr) converter->render(device->fill_, samples, frames);' ;;
        lost-frame) after='if (cycle > 0) { int16_t lost[2]; device->fill_(reinterpret_cast<uint8_t*>(lost), sizeof lost); }' ;;
        silent-start) after='if (cycle == 1) std::memset(samples, 0, length);' ;;
        silent-cycle) ;;
        *) echo "unknown fault $fault" >&2; return 2 ;;
    esac
    FAULT_AFTER=$after FAULT=$fault perl -0pi -e '
        s/(    std::atomic<bool> filling_\{false\};\n)/$1    unsigned plantedCycles_ = 0;\n/ or die "no filling_";
        s/(        RateConverter\* converter = device->converter_;\n)/$1        const unsigned cycle = device->playing_ ? ++device->plantedCycles_ : 0;\n/ or die "no converter";
        if ($ENV{FAULT} eq "silent-cycle") {
            s/if \(device->playing_ && converter != nullptr\)/if (device->playing_ && converter != nullptr && cycle != 30)/ or die "no fill";
        } else {
            s/(            std::memset\(samples, 0, length\);\n)/$1        $ENV{FAULT_AFTER}\n/ or die "no silence";
        }' "$file"
}

failed_any=0
for fault in "${faults[@]}"; do
    src=$work/$fault/src
    mkdir -p "$src"
    (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$src")
    plant "$fault" "$src/platform/audio/pipewire_device.cpp"
    cmake -S "$src" -B "$work/$fault/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DNFGEN_BUILD_TESTS=OFF -DNFGEN_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$work/$fault/build" --target bass >/dev/null
    log=$work/$fault/ctest.log
    LD_LIBRARY_PATH=$work/$fault/build/platform/audio \
        ctest --test-dir "$build" --timeout 300 \
        -E '^(X11|Wayland|Alsa|package_test|reproducible_package_test)' >"$log" 2>&1 || true
    # CTest's list of the tests that failed: "<TAB>113 - NAME (Failed)".
    failures=$(sed -n -E 's/^[[:space:]]+[0-9]+ - (.*) \([^()]*\)$/\1/p' "$log")
    if [[ -z $failures ]]; then
        echo "$fault: PASSED the suite ($(grep -E 'tests passed' "$log"))"
        failed_any=1
    else
        echo "$fault: failed $(wc -l <<<"$failures") tests:"
        sed 's/^/    /' <<<"$failures"
    fi
done
exit "$failed_any"
