#!/usr/bin/env bash
# CPU of a playing tone, as a share of one core: our library (tests/helpers/tone_player, the
# callback and its PipeWire stream without a window; nfgen-pa through SDL's PulseAudio driver
# instead) beside SoX's `play ... sine 1000`, each alone on the same
# private sound server, with the server's own processes read as well. The server's processes
# and every player run on CPU 0: on these virtual machines a wake-up sent to a thread on the
# other vCPU at times stalls for milliseconds and makes CPU figures swing tenfold. Run time
# comes from /proc/PID/schedstat (all threads of the process). Needs the test build.
#   bash scripts/measure-cpu.sh [ROUNDS] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-3}
seconds=${2:-10}
player=$root/build/test/tests/helpers/tone_player
[[ -x $player ]] || { echo "build the tests first: bash scripts/test.sh" >&2; exit 1; }
bash "$root/scripts/install-deps.sh" measure

source "$root/scripts/pinned-server.sh"
pipewire=$(bash "$root/scripts/sound-server.sh" pid "$server" pipewire)
pulse=$(bash "$root/scripts/sound-server.sh" pid "$server" pipewire-pulse)
echo "pipewire, wireplumber, pipewire-pulse and each player pinned to CPU 0"

# Nanoseconds on CPU of every thread that the process has now.
runtime() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'
}

measure() {
    local name=$1; shift
    taskset -c 0 "$@" >/dev/null 2>&1 &
    playing=$!
    sleep 2
    local p0 s0 q0 p1 s1 q1
    p0=$(runtime "$playing"); s0=$(runtime "$pipewire"); q0=$(runtime "$pulse")
    sleep "$seconds"
    p1=$(runtime "$playing"); s1=$(runtime "$pipewire"); q1=$(runtime "$pulse")
    kill "$playing"; wait "$playing" 2>/dev/null || true
    playing=
    awk -v n="$name" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v q=$((q1 - q0)) -v t="$seconds" \
        'BEGIN { f = 100 / (t * 1e9); printf "%-8s %7.2f %9.2f %15.2f %7.2f\n", n, p * f, s * f, q * f, (p + s + q) * f }'
}

printf "%-8s %7s %9s %15s %7s   (%% of one core over %s s)\n" player process pipewire pipewire-pulse total "$seconds"
for _ in $(seq "$rounds"); do
    measure nfgen "$player" hold
    measure nfgen-pa env SDL_AUDIODRIVER=pulseaudio "$player" hold
    measure sox play -q -n -c 2 -r 44100 -b 16 synth 3600 sine 1000 vol 0.5
done
