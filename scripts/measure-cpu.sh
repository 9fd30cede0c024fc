#!/usr/bin/env bash
# CPU of a playing tone, as a share of one core: our library (tests/tone_player, the callback
# and the SDL2 stream without a window; nfgen-pa through SDL's PulseAudio driver instead of its
# PipeWire driver) beside SoX's `play ... sine 1000`, each alone on the same private sound
# server, with the server's own processes read as well. Needs the test build.
#   bash scripts/measure-cpu.sh [ROUNDS] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-3}
seconds=${2:-10}
player=$root/build/test/tests/tone_player
[[ -x $player ]] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" measure

server=$(mktemp -d /tmp/nfgen-sound.XXXXXX)
trap 'bash "$root/scripts/sound-server.sh" stop "$server"; rm -rf "$server"' EXIT
bash "$root/scripts/sound-server.sh" start "$server"
source "$server/env"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# The server's pids are the ones this run started.
pipewire=$(sed -n 2p "$server/pids")
pulse=$(sed -n 4p "$server/pids")

measure() {
    local name=$1; shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 2
    local p0 s0 q0 p1 s1 q1
    p0=$(ticks "$pid"); s0=$(ticks "$pipewire"); q0=$(ticks "$pulse")
    sleep "$seconds"
    p1=$(ticks "$pid"); s1=$(ticks "$pipewire"); q1=$(ticks "$pulse")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v q=$((q1 - q0)) -v t="$seconds" -v hz="$hz" \
        'BEGIN { f = 100 / (t * hz); printf "%-8s %7.1f %9.1f %15.1f %7.1f\n", n, p * f, s * f, q * f, (p + s + q) * f }'
}

printf "%-8s %7s %9s %15s %7s   (%% of one core over %s s)\n" player process pipewire pipewire-pulse total "$seconds"
for _ in $(seq "$rounds"); do
    measure nfgen "$player" hold
    measure nfgen-pa env SDL_AUDIODRIVER=pulseaudio "$player" hold
    measure sox play -q -n -c 2 -r 44100 -b 16 synth 3600 sine 1000 vol 0.5
done
