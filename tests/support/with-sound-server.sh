#!/usr/bin/env bash
# Runs a test program against the private sound server that CTest's fixture started in DIR
# (scripts/sound-server.sh), never against the desktop's own sound system.
#   with-sound-server.sh DIR PROGRAM [ARGUMENTS...]
set -euo pipefail
dir=$1
shift
# Listing the tests plays nothing.
[[ " $* " == *" --gtest_list_tests "* ]] && exec "$@"
if [[ ! -f $dir/env ]]; then
    echo "no private sound server in $dir: run the tests through ctest, whose fixture starts one" >&2
    exit 1
fi
unset PIPEWIRE_REMOTE PULSE_RUNTIME_PATH
source "$dir/env"
exec "$@"
