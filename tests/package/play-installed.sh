#!/usr/bin/env bash
# Runs the desktop tests against an installed nfgen (or one unpacked from its package), through
# a private sound server of KIND that this script starts and stops.
# - pipewire: in a private X session "Ton ein", "Ton aus" and Close, "Ton ein" and "+10", each
#   tone recorded from the server's sink and compared slot for slot, and the installed icon;
#   on Wayland the window's app id and its tone.
# - pulseaudio: the installed window started and closed in the X session, and the window's
#   "Ton ein" and "+10" through the daemon recorded slot for slot (pulseaudio_test, the
#   program's start-up built from these sources: the X tests time their presses by the clock,
#   and a PulseAudio daemon's null sink plays slower than that).
#   play-installed.sh PROGRAM BUILD_DIR pipewire|pulseaudio [ARTIFACTS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
build=$2
kind=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/nfgen-installed.XXXXXX")
artifacts=${4:-$work/artifacts}
server=$work/sound-server
trap 'bash "$here/../../scripts/sound-server.sh" stop "$server"; rm -rf "$work"' EXIT
fail() { echo "play-installed: $*" >&2; exit 1; }

# Runs the tests of PROGRAM that FILTER names; PASSED is gtest's summary of them ("2 tests"),
# since a filter that matches nothing passes too.
run() {
    local test=$1 filter=$2 passed=$3 log
    log=$work/$(basename "$test").log
    NFGEN_PROGRAM=$program NFGEN_ARTIFACTS=$artifacts \
        bash "$here/../support/with-sound-server.sh" "$server" "$build/tests/$test" \
        --gtest_filter="$filter" | tee "$log"
    grep -q "^\[  PASSED  \] $passed\.\$" "$log" || fail "$test did not run its tests"
}

bash "$here/../../scripts/sound-server.sh" start "$server" "$kind"
if [[ $kind == pulseaudio ]]; then
    run x11_test 'X11.TheInstalled*' "1 test"
    run pulseaudio_test 'PulseAudio.TonEin*' "1 test"
else
    run x11_test 'X11.TonEin*:X11.TheInstalled*:*StepWhilePlaying*/PlusTen' "3 tests"
    run wayland_test 'Wayland.TheWindowCarries*' "1 test"
fi
echo "play-installed: $program plays through $kind"
