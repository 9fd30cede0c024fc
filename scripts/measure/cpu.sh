#!/usr/bin/env bash
# CPU of a playing tone, as a share of one core: our library (tests/helpers/tone_player, the
# callback and its PipeWire stream without a window; "quiet" the same a second after the tone
# was turned down to 0 %, where the conversion's filter decays; nfgen-pa through SDL's
# PulseAudio driver instead) beside SoX's `play ... sine 1000`, each alone on the same private sound server, with
# the server's own processes (pipewire, wireplumber, pipewire-pulse) read as well. On both
# graphs: the desktop's (48000 Hz, the quantum free, so each player's own request sets the
# cycle) and the tests' (44100 Hz, quantum 512). The server's processes and every player run
# on one CPU (0, or NFGEN_CPU): on these virtual machines a wake-up sent to a thread on the
# other vCPU at times stalls for milliseconds and makes CPU figures swing tenfold. Run time
# comes from every thread's schedstat, in nanoseconds. Each graph ends with the medians of the
# rounds and the whole chain of each player against SoX's. NFGEN_BEFORE=DIR adds a player
# "before": the tone_player with the libbass.so in DIR, another build of the library. Needs the
# test build.
#   bash scripts/measure/cpu.sh [ROUNDS] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
rounds=${1:-5}
seconds=${2:-6}
player=$build/tests/helpers/tone_player
need_test_build "$player"
bash "$root/scripts/install-deps.sh" measure

scratch work cpu
server=$work/server results=$work/results
echo "pipewire, wireplumber, pipewire-pulse and each player pinned to CPU $cpu"

# The median of a player's whole chain over the rounds of this graph.
chain_median() {
    awk -v n="$1" '$1 == n { print $4 }' "$results" | median
}

for graph in desktop pipewire; do
    start_sound_server "$server" "$graph" pinned
    servers=()
    for name in pipewire wireplumber pipewire-pulse; do
        servers+=("$(bash "$root/scripts/sound-server.sh" pid "$server" "$name")")
    done
    : >"$results"
    echo
    [[ $graph == desktop ]] && echo "the desktop's graph: 48000 Hz, the quantum free" ||
        echo "the tests' graph: 44100 Hz, quantum 512"
    printf "%-12s %7s %7s %7s   (%% of one core over %s s)\n" player process server total "$seconds"
    for _ in $(seq "$rounds"); do
        player_cpu nfgen "$player" hold
        player_cpu quiet "$player" quiet
        [[ -n ${NFGEN_BEFORE:-} ]] && player_cpu before env LD_LIBRARY_PATH="$NFGEN_BEFORE" "$player" hold
        player_cpu nfgen-pa env SDL_AUDIODRIVER=pulseaudio "$player" hold
        player_cpu sox play -q -n -c 2 -r 44100 -b 16 synth 3600 sine 1000 vol 0.5
    done
    sox=$(chain_median sox)
    printf "medians of %d rounds, the whole chain:" "$rounds"
    for name in nfgen quiet ${NFGEN_BEFORE:+before} nfgen-pa sox; do
        awk -v n="$name" -v m="$(chain_median "$name")" -v s="$sox" 'BEGIN { printf "  %s %.2f (%.2f x SoX)", n, m, m / s }'
    done
    echo
done
