#!/usr/bin/env bash
# Whether every tone starts on both channels at once. On the tests' graph of a private
# PipeWire server (44100 Hz, quantum 512) the library's tone player (tests/helpers/tone_player
# play 200 0) starts STARTS times, each time a new process, 200 ms of tone and 200 ms apart,
# beside LOOPS busy loops, while two recorders take the sink's monitor: parec through
# pipewire-pulse and pw-record natively. bench/meters/start_meter then counts the starts in
# each recording, the split ones, where one channel's first sound came more than 2 frames
# after the other's, and the late ones, which lack the tone's first frames (a first cycle that
# came too late for the sink lacks a quantum): what both recordings hold came so from the
# sink. NFGEN_PLAYER=FILE
# starts another build's tone player (its library beside it, as CMake links it). Give it many
# CPUs: before the mend, pinned to two (`taskset -c 0,1`) no start came split in 300, on 14 two
# did.
#   bash scripts/measure/split-starts.sh [STARTS] [LOOPS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/kit.sh"
starts=${1:-600}
loops=${2:-8}
player=${NFGEN_PLAYER:-$build/tests/helpers/tone_player}
meter=$build/bench/meters/start_meter
need_test_build "$player" "$meter"
bash "$root/scripts/install-deps.sh" measure

scratch work split-starts
start_sound_server "$work/server" pipewire
sink=nfgen_null # scripts/sound-server.sh's
parec -d "$sink.monitor" --latency-msec=20 --raw --format=s16le --rate=44100 --channels=2 \
    >"$work/parec.raw" 2>"$work/parec.log" &
parec=$!
pw-record -P stream.capture.sink=true --target "$sink" --rate 44100 --channels 2 --format s16 \
    "$work/pw-record.wav" >"$work/pw-record.log" 2>&1 &
recorder=$!
sleep 1
busy_loops "$loops"
echo "$starts starts beside $loops busy loops"
failed=0
for _ in $(seq "$starts"); do
    "$player" play 200 0 >/dev/null 2>&1 || failed=$((failed + 1))
    sleep 0.2
done
end_busy_loops
sleep 0.5
# pw-record completes its file's header as it ends on SIGINT.
kill -INT "$recorder"
kill "$parec"
wait "$recorder" "$parec" 2>/dev/null || true
[[ $failed -eq 0 ]] || echo "$failed starts failed"
"$meter" "$work/parec.raw" "$work/pw-record.wav"
