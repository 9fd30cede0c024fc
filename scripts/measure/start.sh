#!/usr/bin/env bash
# "Ton ein" on the window's thread, and what 200 starts leave behind. The built window
# (tests/helpers/form_runner, on Qt's offscreen platform) on the desktop's graph of a private
# PipeWire server (48000 Hz, the quantum free) clicks "Ton ein" CLICKS times while a tone plays,
# so that the graph runs, and CLICKS times after "Ton aus" once the server has suspended the
# idle sink. For each click it takes the time from the click to the handler's return, and to
# the first callback of the new tone. Then it starts the tone until it has started 200 times,
# and prints the process's threads, open descriptors and PipeWire clients, and the policy of
# each thread, after the first start and after the last. NFGEN_LIBRARY_DIR=DIR measures another
# build of the audio library (the libbass.so in DIR).
#   bash scripts/measure/start.sh [CLICKS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
clicks=${1:-20}
runner=$build/tests/helpers/form_runner
need_test_build "$runner"
bash "$root/scripts/install-deps.sh" measure

scratch work start
start_sound_server "$work/server" desktop

steps=(timed:Button1 resources "mark:started 1" "await:$work/counted-1")
for _ in $(seq 2 "$clicks"); do steps+=(wait:300 timed:Button1); done
for i in $(seq "$clicks"); do
    steps+=(click:Button2 "mark:stopped $i" "await:$work/suspended-$i" timed:Button1)
done
for _ in $(seq $((2 * clicks + 1)) 200); do steps+=(run:Button1); done
steps+=(wait:500 resources "mark:started 200" "await:$work/counted-200" close)

out=$work/runner.out
: >"$out"
env QT_QPA_PLATFORM=offscreen ${NFGEN_LIBRARY_DIR:+LD_LIBRARY_PATH=$NFGEN_LIBRARY_DIR} \
    "$runner" "${steps[@]}" >"$out" 2>"$work/runner.err" &
pid=$!

# Answers the runner's marks: counts its clients, waits for the sink to be suspended.
tail -n +1 -f "$out" | while read -r line; do
    case $line in
        "started "*)
            n=${line#started }
            echo "clients $n $(pw-cli ls Client | grep -c "pipewire.sec.pid = \"$pid\"")" >>"$work/clients"
            touch "$work/counted-$n"
            ;;
        "stopped "*)
            until pactl list sinks short | grep "$NFGEN_TEST_SINK" | grep -q SUSPENDED; do sleep 0.1; done
            touch "$work/suspended-${line#stopped }"
            ;;
    esac
done &
wait "$pid" || true

# Median and worst of the lines FROM to TO of column COLUMN of the "timed" lines, in ms.
stat() {
    local ms
    ms=$(awk '$1 == "timed"' "$out" | sed -n "$1,$2p" | awk -v c="$3" '{ print $c / 1e6 }')
    printf "%6.1f %6.1f" "$(median <<<"$ms")" "$(worst <<<"$ms")"
}
echo "\"Ton ein\", $clicks clicks each, in ms (median, worst):"
echo "  running graph:  handler $(stat 1 "$clicks" 2)   first callback $(stat 1 "$clicks" 3)"
echo "  suspended sink: handler $(stat $((clicks + 1)) $((2 * clicks)) 2)   first callback $(stat $((clicks + 1)) $((2 * clicks)) 3)"
awk '$1 == "resources" { r++; print "after " (r == 1 ? 1 : 200) " starts: threads " $2 ", descriptors " $3 }
     $1 == "thread" { t[r] = t[r] " " $3 "(" $2 "):" $4 }
     END { print "  threads after 1:  " t[1]; print "  threads after 200:" t[2] }' "$out"
awk '{ print "PipeWire clients after " $2 " starts: " $3 }' "$work/clients"
