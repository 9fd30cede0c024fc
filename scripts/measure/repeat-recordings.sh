#!/usr/bin/env bash
# Runs the recording suites again and again on private sound servers, to tell a fault of ours
# from the server dropping or repeating a quantum: playback_test, ui_playback_test and
# fault_test on the tests' graph, desktop_graph_test on the desktop's, switching_graph_test on
# one that may switch to 44100 Hz, pulseaudio_test on a PulseAudio daemon. Every take that a
# test records again prints one line, which this counts, by the kinds of disturbance that the
# line names (gaps, lost, repeated or silenced quanta, a channel from another cycle, skips of
# the tone without zeros, starts that lack whole quanta, jumps of the sound judged as a sine).
# pw-top runs meanwhile (in tmux: it only draws on a terminal), sampled every half second; for
# every run that failed or had to record once more, the output, those samples, the xruns that
# pw-top counted per node (its ERR column) and every take that was not clean
# (NFGEN_RECORDINGS) are kept. NFGEN_TESTS=DIR runs the test programs in DIR (a copy of
# build/test/tests, say, while the build changes); NFGEN_SUITES="..." names the programs to run
# instead, NFGEN_FILTER=PATTERN the tests in them (gtest's filter). Needs the test build.
#   bash scripts/measure/repeat-recordings.sh [RUNS] [load] [x] [each] [fresh] [second]
#     load: one busy loop on the second CPU; x: the desktop tests under X and Wayland as well;
#     each: every test in a process of its own, in a shuffled order, as CTest runs them;
#     fresh: new servers for every run, as CTest starts them for every test command;
#     second: a second recorder on every server, from its start (sound-server.sh), a test's own
#       servers too, and new servers for every run; a kept run keeps its recordings, and the
#       dropouts that bench/meters/dropout_meter finds in those of the tests' graph and the
#       daemon are printed (a test's next "Ton ein" counts as one too): a disturbance that the
#       second recorder has as well was the sink's, one that it lacks the test's recorder's
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
runs=${1:-100}
load=no x=no each=no fresh=no second=no
for option in "${@:2}"; do
    case $option in
        load) load=yes ;;
        x) x=yes ;;
        each) each=yes ;;
        fresh) fresh=yes ;;
        second) second=yes fresh=yes ;;
        *) echo "unknown option $option" >&2; exit 2 ;;
    esac
done
suites=(playback_test ui_playback_test fault_test desktop_graph_test switching_graph_test
        pulseaudio_test)
[[ $x == yes ]] && suites+=(x11_test wayland_test)
[[ -n ${NFGEN_SUITES:-} ]] && read -r -a suites <<<"$NFGEN_SUITES"
tests=${NFGEN_TESTS:-$build/tests}
pattern=${NFGEN_FILTER:-*}
need_test_build "${suites[@]/#/$tests/}"
meter=$build/bench/meters/dropout_meter
[[ $second == no ]] || need_test_build "$meter"
command -v tmux >/dev/null || bash "$root/scripts/install-deps.sh" measure

# Kept after the end: the output of every run that failed or recorded once more.
out=$(mktemp -d /tmp/nfgen-repeat.XXXXXX)
server=$out/server desktop=$out/desktop-server switching=$out/switching-server
pulse=$out/pulseaudio-server
[[ $second == yes ]] && export NFGEN_SECOND_RECORDER=$out/second
# tmux's server leaves this script's processes as it starts.
tmux=(tmux -L "nfgen-repeat-$$")
at_exit "${tmux[@]}" kill-server
# The tests' server last: its environment is the one left exported, for pw-top, which starts
# anew with it.
start_servers() {
    [[ $second == yes ]] && rm -rf "$NFGEN_SECOND_RECORDER" && mkdir "$NFGEN_SECOND_RECORDER"
    start_sound_server "$desktop" desktop
    start_sound_server "$switching" switching
    start_sound_server "$pulse" pulseaudio
    start_sound_server "$server" pipewire
    "${tmux[@]}" kill-session -t pwtop 2>/dev/null || true
    "${tmux[@]}" new-session -d -s pwtop -x 160 -y 40 pw-top
}
start_servers
[[ $load == yes ]] && busy_loops 1 1

# The xruns per node over the samples: "ERR FIRST->LAST NAME" for each that rose.
xruns() {
    awk '/^S +ID/ { name = index($0, "NAME"); next }
         /^[A-Z] +[0-9]+ / { id = $2; err = $9
             if (!(id in first)) { first[id] = err; label[id] = substr($0, name) }
             last[id] = err }
         END { for (id in first) if (last[id] != first[id])
                   printf "ERR %s->%s %s\n", first[id], last[id], label[id] }' "$1"
}

# What one run starts: each program whole, or each test of each program alone ("PROGRAM
# FILTER"), shuffled.
runnables() {
    local suite
    for suite in "${suites[@]}"; do
        if [[ $each == no ]]; then
            echo "$suite $pattern"
        else
            "$tests/$suite" --gtest_list_tests --gtest_filter="$pattern" |
                awk -v suite="$suite" '/^[^ ]/ { group = $1 } /^  / { print suite, group $1 }'
        fi
    done | { [[ $each == yes ]] && shuf || cat; }
}

failed=0 retried=0 started=0
# The kinds of disturbance in the retake lines, as the comparison names them.
declare -A kinds=([gap]=0 [lost]=0 [repeated]=0 [silenced]=0 [channel]=0 [jump]=0 [skip]=0
               [start]=0)
# How often TEXT occurs in LINE; 0 is no failure.
occurrences() {
    grep -o "$1" <<<"$2" | wc -l || true
}
count_kinds() {
    local line silenced
    while read -r line; do
        kinds[gap]=$((kinds[gap] + $(occurrences "zeros at slots" "$line")))
        silenced=$(occurrences "to silence" "$line")
        kinds[silenced]=$((kinds[silenced] + silenced))
        kinds[lost]=$((kinds[lost] + $(occurrences "the recording lost" "$line") - silenced))
        kinds[repeated]=$((kinds[repeated] + $(occurrences "the recording repeated" "$line")))
        kinds[channel]=$((kinds[channel] + $(occurrences "one channel" "$line")))
        kinds[jump]=$((kinds[jump] + $(occurrences "the sound jumps" "$line")))
        kinds[skip]=$((kinds[skip] + $(occurrences "without zeros" "$line")))
        kinds[start]=$((kinds[start] + $(occurrences "lacks the tone's first" "$line")))
        # A sweep's own words for them.
        kinds[gap]=$((kinds[gap] + $(occurrences "a gap at" "$line")))
        kinds[jump]=$((kinds[jump] + $(occurrences "a jump at" "$line")))
    done < <(grep "recording once more" "$1" || true)
}
# The second recordings of a run, once its servers have stopped and their files are whole:
# kept where the run was, with each file's dropouts.
keep_second_recordings() {
    local run=$1 kept=$2 dir file
    for dir in "$desktop" "$switching" "$pulse" "$server"; do
        bash "$root/scripts/sound-server.sh" stop "$dir"
    done
    [[ $kept == yes ]] || return 0
    mv "$NFGEN_SECOND_RECORDER" "$out/second-$run"
    for file in "$out/second-$run"/pipewire-*.wav "$out/second-$run"/pulseaudio-*.wav; do
        [[ -e $file ]] || continue
        "$meter" 44100 "$file" | sed "s|^$out/|    second recorder: |" ||
            echo "    second recorder: the meter failed on ${file#"$out/"}"
    done
    return 0
}
for run in $(seq "$runs"); do
    [[ $fresh == yes && $run -gt 1 ]] && start_servers >/dev/null
    kept=no
    runnables >"$out/runnables.txt"
    while read -r suite filter; do
        started=$((started + 1))
        : >"$out/pwtop.txt"
        # pw-top 0.3.65 at times ends on its own as nodes come and go: it starts again.
        "${tmux[@]}" has-session -t pwtop 2>/dev/null ||
            "${tmux[@]}" new-session -d -s pwtop -x 160 -y 40 pw-top
        (while :; do
            "${tmux[@]}" capture-pane -p -t pwtop >>"$out/pwtop.txt" 2>/dev/null || true
            sleep 0.5
        done) &
        sampler=$!
        status=0
        # Each on the server that CTest gives it; pw-top watches the tests' graph.
        on=$server
        case $suite in
            desktop_graph_test) on=$desktop ;;
            switching_graph_test) on=$switching ;;
            pulseaudio_test) on=$pulse ;;
        esac
        rm -rf "$out/recordings" && mkdir "$out/recordings"
        # In the background: timeout runs it in a process group of its own, which the
        # terminal's Ctrl-C does not reach, and a wait ends on it at once.
        NFGEN_RECORDINGS=$out/recordings QT_QPA_PLATFORM=offscreen timeout 300 \
            bash "$root/tests/support/with-sound-server.sh" "$on" \
            "$tests/$suite" --gtest_filter="$filter" >"$out/last.txt" 2>&1 </dev/null &
        wait $! || status=$?
        kill "$sampler" 2>/dev/null || true
        wait "$sampler" 2>/dev/null || true
        verdict=
        retakes=$(grep -c "recording once more" "$out/last.txt" || true)
        [[ $retakes -gt 0 ]] && { verdict=retried; retried=$((retried + retakes)); }
        count_kinds "$out/last.txt"
        [[ $status -ne 0 ]] && { verdict=FAILED; failed=$((failed + 1)); }
        if [[ -n $verdict ]]; then
            kept=yes
            keep=$out/$verdict-$run-$suite-$started
            mkdir -p "$keep"
            cp "$out/last.txt" "$keep/output.txt"
            cp "$out/pwtop.txt" "$keep/pwtop.txt"
            cp -r "$out/recordings" "$keep/recordings"
            echo "run $run $suite $filter $verdict:"
            { grep -h -E "disturbed|Failure|slot " "$keep/output.txt" || true; } | head -5 | sed 's/^/    /'
            xruns "$keep/pwtop.txt" | sed 's/^/    /'
        fi
    done <"$out/runnables.txt"
    [[ $second == yes ]] && keep_second_recordings "$run" "$kept"
    echo "run $run done: $failed failed, $retried takes recorded once more so far"
done
echo "$failed failed of $started runs, $retried takes recorded once more: ${kinds[gap]} gaps," \
    "${kinds[lost]} lost, ${kinds[repeated]} repeated and ${kinds[silenced]} silenced quanta," \
    "${kinds[channel]} channels" \
    "from another cycle, ${kinds[skip]} skips without zeros, ${kinds[start]} starts that lacked" \
    "whole quanta, ${kinds[jump]} takes that jumped as a sine; kept in $out"
