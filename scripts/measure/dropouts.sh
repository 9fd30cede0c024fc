#!/usr/bin/env bash
# Dropouts of a 1000 Hz tone on a busy machine: the built program under X ("Ton ein" pressed),
# pw-cat playing a file and SoX's play (through pipewire-pulse), each in the same rounds, while
# LOOPS busy loops at nice 0 hold the CPUs, nothing pinned. On both graphs of a private
# PipeWire server: the desktop's (48000 Hz, the quantum free, the tone resampled) and the
# tests' (44100 Hz, quantum 512). Every player runs as root, which may make its threads
# real-time; as an ordinary user (nobody) with no real-time limit; and as one with the limits
# that Debian's pipewire package gives its group (rtprio 95, nice -19), as on a desktop whose
# user is in that group. The sink's monitor is
# recorded twice, natively (pw-record) and through pipewire-pulse (parec): a dropout of the
# player shows in both, one of a recorder only in its own, so a round counts the smaller number.
# bench/meters/dropout_meter finds them as jumps in the residual of the sine's recurrence.
# Needs root and the test build; NFGEN_PROGRAM=FILE measures another build of the program,
# NFGEN_PLAYERS="nfgen ..." fewer players, NFGEN_USERS="root ..." fewer users.
#   bash scripts/measure/dropouts.sh [ROUNDS] [LOOPS] [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
rounds=${1:-10}
loops=${2:-8}
seconds=${3:-20}
meter=$build/bench/meters/dropout_meter
need_test_build "$program" "$meter"
[[ $(id -u) -eq 0 ]] || { echo "run it as root: it plays as root and as nobody" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" measure

scratch work dropouts
chmod 755 "$work"
server=$work/server

start_x "$work/x"
xhost +si:localuser:nobody >/dev/null
sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((seconds + 10)) sine 1000 vol 0.5

# The user's own runtime folder; the server's sockets are reached through their paths.
user_runtime=$work/nobody
mkdir -p "$user_runtime"
chown nobody "$user_runtime"
chmod 700 "$user_runtime"

# COMMAND as USER (root, nobody, or rtprio: nobody with the pipewire group's limits) in the
# server's session, in place of the background shell that runs this, so that $! is the
# player's own pid.
as() {
    local user=$1 rtprio=0 nice=0
    shift
    [[ $user == rtprio ]] && rtprio=95 nice=39 # RLIMIT_NICE 39: down to nice -19
    if [[ $user == root ]]; then
        exec "$@"
    else
        exec prlimit --rtprio=$rtprio --nice=$nice -- setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env HOME="$user_runtime" XDG_RUNTIME_DIR="$user_runtime" \
            PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$@"
    fi
}

# Starts PLAYER as USER; $playing is its pid.
start_player() {
    local player=$1 user=$2
    case $player in
        nfgen)
            start_program "$work/player.log" as "$user"
            click Button1 # Ton ein
            ;;
        pw-cat)
            as "$user" pw-cat -p --latency=512 "$work/tone.wav" >"$work/player.log" 2>&1 &
            playing=$!
            ;;
        sox)
            as "$user" play -q "$work/tone.wav" >"$work/player.log" 2>&1 &
            playing=$!
            ;;
    esac
}

# One round: the player under load, recorded twice. Sets count to the dropouts that both
# recordings show (the smaller count), native and pulse to each recording's, and threads to the
# player's threads by scheduling class.
round() {
    local player=$1 user=$2 rate=$3
    busy_loops "$loops"
    pw-record -P stream.capture.sink=true --target "$NFGEN_TEST_SINK" --rate "$rate" --channels 2 \
        --format s16 "$work/native.wav" &
    local native_recorder=$!
    parec -d "$NFGEN_TEST_SINK.monitor" --format=s16le --rate="$rate" --channels=2 --raw \
        "$work/pulse.raw" &
    local pulse_recorder=$!
    sleep 0.5
    start_player "$player" "$user"
    sleep 2
    # TS normal, FF real-time with its priority.
    threads=$(ps -L -o cls=,rtprio= -p "$playing" | awk '{ print $1 ($2 == "-" ? "" : $2) }' |
        sort | uniq -c | awk '{ printf "%s%s×%s", sep, $1, $2; sep = " " }')
    sleep $((seconds - 2))
    kill "$playing" 2>/dev/null || true
    wait "$playing" 2>/dev/null || true
    sleep 0.3
    kill -INT "$native_recorder" "$pulse_recorder"
    wait "$native_recorder" "$pulse_recorder" 2>/dev/null || true
    end_busy_loops
    native=$("$meter" "$rate" "$work/native.wav" | awk '$6 == "dropouts" { print $7 }')
    pulse=$("$meter" "$rate" "$work/pulse.raw" | awk '$6 == "dropouts" { print $7 }')
    if [[ -z $native || -z $pulse ]]; then
        echo "the recordings hold no tone; $player said:" >&2
        cat "$work/player.log" >&2
        exit 1
    fi
    count=$((native < pulse ? native : pulse))
}

declare -A results
read -r -a players <<<"${NFGEN_PLAYERS:-nfgen pw-cat sox}"
read -r -a users <<<"${NFGEN_USERS:-root nobody rtprio}"
# Raising a hard limit takes CAP_SYS_RESOURCE, which a root in a container may lack.
if [[ " ${users[*]} " == *" rtprio "* ]] && ! prlimit --rtprio=95:95 -- true 2>/dev/null; then
    echo "no rtprio rounds: this root may not raise the real-time limit (no CAP_SYS_RESOURCE)"
    read -r -a users <<<"${users[*]/rtprio/}"
fi
for graph in desktop fixed; do
    start_sound_server "$server" "$( [[ $graph == fixed ]] && echo pipewire || echo desktop )"
    # The ordinary user reaches the server's sockets; the folder stays the server's.
    chmod 755 "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR/pulse"
    chmod 666 "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pulse/native"
    rate=44100
    [[ $graph == desktop ]] && rate=48000
    for user in "${users[@]}"; do
        for r in $(seq "$rounds"); do
            for player in "${players[@]}"; do
                round "$player" "$user" "$rate"
                echo "$graph graph, $user, round $r, $player: $count dropouts (pw-record $native, parec $pulse); threads $threads"
                results[$player,$graph,$user]+="$count "
            done
        done
    done
    bash "$root/scripts/sound-server.sh" stop "$server"
done

echo
echo "$loops busy loops, $rounds rounds of $seconds s each; $(nproc) CPUs; $(date -u +%Y-%m-%d)"
for player in "${players[@]}"; do
    echo
    echo "$player"
    printf "| %-38s | %6s | %21s | %8s |\n" "graph, user" rounds "rounds with dropouts" dropouts
    for graph in desktop fixed; do
        for user in "${users[@]}"; do
            label="48000 Hz, quantum free"
            [[ $graph == fixed ]] && label="44100 Hz, quantum 512"
            # shellcheck disable=SC2086
            read -r n with total < <(printf '%s\n' ${results[$player,$graph,$user]} |
                awk '{ n++; if ($1 > 0) w++; t += $1 } END { print n, w + 0, t + 0 }')
            printf "| %-38s | %6s | %21s | %8s |\n" "$label, $user" "$n" "$with" "$total"
        done
    done
done
