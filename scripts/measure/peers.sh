#!/usr/bin/env bash
# CPU of a playing tone beside the players that make one live, in the same rounds, taken in
# turns: our library (tests/helpers/tone_player), ALSA's speaker-test through PipeWire's ALSA
# plugin, pw-play of a 16-bit file at 44100 Hz, GStreamer's audiotestsrc into pipewiresink, and
# SoX's synth through pipewire-pulse. On both graphs: the desktop's (48000 Hz) and the tests'
# (44100 Hz, quantum 512), where speaker-test and SoX play at 44100 Hz too; on the desktop's
# graph at the cycle that nfgen asks for (clock.force-quantum 1024) for every player, then at
# each player's own. Pinned and read as scripts/measure/cpu.sh reads them. NFGEN_BEFORE=DIR adds
# "before": the tone_player of another build (DIR/tests/helpers/tone_player), generator and
# library both, such as a worktree of an earlier commit built by CMake. Beside them plays
# "floor", a stream as nfgen's that writes silence and computes nothing (bench/meters/
# stream_floor): what a tone through a PipeWire stream cannot go below. Each round takes the
# players in another order, turned by one, so that none always follows the same one. Each
# table ends with the medians of the rounds: each player's own process and whole chain, nfgen's
# and the floor's against the cheapest peer's chain and speaker-test's own process.
#   bash scripts/measure/peers.sh [ROUNDS] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
rounds=${1:-5}
seconds=${2:-6}
player=$build/tests/helpers/tone_player
floor=$build/bench/meters/stream_floor
need_test_build "$player" "$floor"
bash "$root/scripts/install-deps.sh" measure

scratch work peers
server=$work/server results=$work/results
echo "pipewire, wireplumber, pipewire-pulse and each player pinned to CPU $cpu"

# PipeWire's ALSA plugin, unpacked from its package and named in an ALSA configuration that
# only speaker-test reads (its HOME): installed, pipewire-alsa would displace the PulseAudio
# package that the tests need.
(cd "$work" && apt-get download -q pipewire-alsa >/dev/null 2>&1) ||
    { echo "apt-get download pipewire-alsa failed" >&2; exit 1; }
dpkg-deb -x "$work"/pipewire-alsa_*.deb "$work/alsa"
plugins=$(dirname "$(find "$work/alsa" -name libasound_module_pcm_pipewire.so)")
mkdir -p "$work/home"
cat >"$work/home/.asoundrc" <<CONF
pcm_type.pipewire { lib "$plugins/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$plugins/libasound_module_ctl_pipewire.so" }
<$(find "$work/alsa" -name 50-pipewire.conf -path '*share*')>
CONF
sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 60 sine 1000 vol 0.5

peers=(speaker-test pw-play gstreamer sox)
players=(nfgen ${NFGEN_BEFORE:+before} floor "${peers[@]}")
play() {
    local name=$1 rate=$2
    case $name in
    nfgen) player_cpu nfgen "$player" hold ;;
    before) player_cpu before "$NFGEN_BEFORE/tests/helpers/tone_player" hold ;;
    floor) player_cpu floor "$floor" ;;
    speaker-test)
        player_cpu speaker-test env HOME="$work/home" speaker-test -D pipewire -t sine -f 1000 \
            -c 2 -r "$rate" ;;
    # 60 s of file: longer than a round.
    pw-play) player_cpu pw-play pw-play "$work/tone.wav" ;;
    gstreamer)
        player_cpu gstreamer gst-launch-1.0 -q audiotestsrc freq=1000 volume=0.5 ! audioconvert ! \
            pipewiresink ;;
    sox) player_cpu sox play -q -n -c 2 -r "$rate" -b 16 synth 3600 sine 1000 vol 0.5 ;;
    esac
}
# Round R begins with the R-th player.
play_round() {
    local round=$1 rate=$2 i count=${#players[@]}
    for ((i = 0; i < count; i++)); do
        play "${players[(round + i) % count]}" "$rate"
    done
}

# The medians of the rounds, and how nfgen (before, the floor) stand against the peers.
summary() {
    local name cheapest own
    for name in "${players[@]}"; do
        printf "  %-12s own %.2f  whole %.2f\n" "$name" \
            "$(awk -v n="$name" '$1 == n { print $2 }' "$results" | median)" \
            "$(awk -v n="$name" '$1 == n { print $4 }' "$results" | median)"
    done >"$work/medians"
    cat "$work/medians"
    cheapest=$(awk -v peers=" ${peers[*]} " 'index(peers, " " $1 " ") { print $5 }' "$work/medians" |
        sort -g | head -1)
    own=$(awk '$1 == "speaker-test" { print $3 }' "$work/medians")
    for name in nfgen ${NFGEN_BEFORE:+before} floor; do
        awk -v n="$name" -v c="$cheapest" -v o="$own" '$1 == n {
            printf "  %s: whole chain %.2f x the cheapest peer'"'"'s, own process %.2f x speaker-test'"'"'s\n", n, $5 / c, $3 / o }' \
            "$work/medians"
        round_by_round "$name"
    done
}

# The same ratios within each round, then their medians: the server's share, most of every
# chain, swings from round to round, and one round's players are measured within a minute.
round_by_round() {
    awk -v n="$1" -v k="${#players[@]}" -v peers=" ${peers[*]} " '
        { r = int((NR - 1) / k) }
        $1 == n { whole[r] = $4; own[r] = $2 }
        index(peers, " " $1 " ") && (!(r in low) || $4 < low[r]) { low[r] = $4 }
        $1 == "speaker-test" { st[r] = $2 }
        END { for (r in whole) print whole[r] / low[r], own[r] / st[r] }' "$results" >"$work/ratios"
    printf "    round by round, medians: %.2f x, %.2f x\n" \
        "$(awk '{ print $1 }' "$work/ratios" | median)" "$(awk '{ print $2 }' "$work/ratios" | median)"
}

table() {
    local title=$1 rate=$2
    : >"$results"
    echo
    echo "$title"
    printf "%-12s %7s %7s %7s   (%% of one core over %s s)\n" player process server total "$seconds"
    local round
    for ((round = 0; round < rounds; round++)); do
        play_round "$round" "$rate"
    done
    echo "medians of $rounds rounds:"
    summary
}

for graph in desktop pipewire; do
    start_sound_server "$server" "$graph" pinned
    servers=()
    for name in pipewire wireplumber pipewire-pulse; do
        servers+=("$(bash "$root/scripts/sound-server.sh" pid "$server" "$name")")
    done
    if [[ $graph == desktop ]]; then
        pw-metadata -n settings 0 clock.force-quantum 1024 >/dev/null
        table "the desktop's graph (48000 Hz), every player at quantum 1024" 48000
        pw-metadata -n settings 0 clock.force-quantum 0 >/dev/null
        table "the desktop's graph (48000 Hz), each player at its own cycle" 48000
    else
        table "the tests' graph (44100 Hz, quantum 512)" 44100
    fi
done
