#!/usr/bin/env bash
# A measuring tool as small as one can be, for cleanup_test.sh: it starts through the kit what
# the tools start (a sound server, X, busy loops, a `tail -f` pipe, a program left running in
# the background), writes its pid to RECORD and "ready" after it, and ends as MODE says once
# the file GO exists: normal, failure (a command fails under set -e), or interrupted (it waits
# until Ctrl-C).
#   bash tests/kit/tool.sh normal|failure|interrupted RECORD GO
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/measure/kit.sh"
mode=$1 record=$2 go=$3

echo "pid $$" >"$record"
scratch work kit-test
echo "folder $work" >>"$record"
start_sound_server "$work/server" pipewire
# The server's daemons leave this session; the test finds them by their pids.
while read -r pid; do echo "server $pid" >>"$record"; done <"$work/server/pids"
start_x "$work/x"
busy_loops 2
: >"$work/log"
tail -n +1 -f "$work/log" | while read -r _; do :; done &
sleep 600 &
echo ready >>"$record"

until [[ -e $go ]]; do sleep 0.05; done
case $mode in
    normal) ;;
    failure) false ;;
    interrupted) sleep 600 ;;
esac
