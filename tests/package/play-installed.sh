#!/usr/bin/env bash
# Runs the desktop tests against an installed nfgen (or one unpacked from its package), through
# a private sound server of KIND that this script starts and stops: in a private X session
# "Ton ein", a step, "Ton aus" and Close, each tone recorded from the server's sink and compared
# slot for slot, and the installed icon; on PipeWire also the window on Wayland, with its app id.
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
run x11_test 'X11.TonEin*:X11.TheInstalled*:*StepWhilePlaying*/PlusTen' "3 tests"
[[ $kind == pulseaudio ]] || run wayland_test 'Wayland.TheWindowCarries*' "1 test"
echo "play-installed: $program plays through $kind"
