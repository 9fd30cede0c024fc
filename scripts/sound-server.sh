#!/usr/bin/env bash
# A private PipeWire sound server for the tests: its own D-Bus session, runtime and config
# directories, a fixed 44100 Hz clock and quantum (so the graph neither resamples nor changes
# its buffer size when a client joins), and a null sink whose monitor the tests record. Or the
# graph as Debian's desktop runs it (desktop: 48000 Hz, the quantum free, so a 44100 Hz
# stream is resampled), with such a sink; or that graph where the user lets it run at 44100 Hz
# too (switching: allowed-rates 44100 and 48000). Or a private PulseAudio daemon with such a
# sink, and no PipeWire that its clients could reach.
#
#   sound-server.sh start DIR [pipewire|desktop|switching|pulseaudio]
#                                 starts it and writes DIR/env (source it to reach the server)
#   sound-server.sh stop DIR      stops every process it started, by pid
#   sound-server.sh stop-all BUILD
#                                 stops every server that BUILD's test fixtures started
#   sound-server.sh pid DIR NAME  prints the pid of its process NAME (pipewire, ...)
#   sound-server.sh pin DIR CPU   keeps pipewire, wireplumber and pipewire-pulse on that CPU
#
# With NFGEN_SECOND_RECORDER=FOLDER, a second recorder of the sink's monitor runs from the start
# to the stop, beside whatever the tests record, into a WAV file of its own in FOLDER: natively
# (pw-record) on PipeWire, through the daemon's protocol (parec) on PulseAudio. What a test's
# recording lacks and this one holds, the test's recorder lost; what both lack, the sink never
# got.
set -euo pipefail

readonly SINK=nfgen_null
# The one sink, as both servers load it: the stream's own format, so that nothing converts.
readonly SINK_MODULE="module-null-sink sink_name=$SINK rate=44100 format=s16le channels=2 sink_properties=device.description=nfgen-null"
# On the desktop's graph the sink runs at the graph's rate, in floats, as a sound card's often
# runs in more than 16 bits: a 16-bit sink would round what the streams bring once more.
readonly DESKTOP_SINK_MODULE="module-null-sink sink_name=$SINK format=float32le channels=2 sink_properties=device.description=nfgen-null"
readonly QUANTUM=512

start() {
    local dir=$1 kind=${2:-pipewire}
    # What an earlier start here left running (a run that was killed) goes first.
    stop "$dir"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local run=$dir/run conf=$dir/config state=$dir/state
    rm -rf "$run" "$conf" "$state"
    mkdir -p "$run" "$conf/pipewire/pipewire.conf.d" "$state"
    chmod 700 "$run"
    : >"$dir/pids"
    case $kind in
        pipewire) start_pipewire "$dir" fixed ;;
        desktop) start_pipewire "$dir" desktop ;;
        switching) start_pipewire "$dir" switching ;;
        pulseaudio) start_pulseaudio "$dir" ;;
        *) echo "unknown sound server $kind" >&2; return 2 ;;
    esac
    await_default_sink
    warm_up
    [[ -n ${NFGEN_SECOND_RECORDER:-} ]] && second_recorder "$dir" "$kind"
    write_env "$dir"
}

start_pipewire() {
    local dir=$1 graph=$2
    local run=$dir/run conf=$dir/config state=$dir/state sink_module=$DESKTOP_SINK_MODULE

    if [[ $graph == fixed ]]; then
        sink_module=$SINK_MODULE
        cat >"$conf/pipewire/pipewire.conf.d/10-fixed-clock.conf" <<CONF
context.properties = {
    default.clock.rate          = 44100
    default.clock.allowed-rates = [ 44100 ]
    default.clock.quantum       = $QUANTUM
    default.clock.min-quantum   = $QUANTUM
    default.clock.max-quantum   = $QUANTUM
}
CONF
    elif [[ $graph == switching ]]; then
        cat >"$conf/pipewire/pipewire.conf.d/10-allowed-rates.conf" <<CONF
context.properties = {
    default.clock.allowed-rates = [ 44100 48000 ]
}
CONF
    fi

    export XDG_RUNTIME_DIR=$run XDG_CONFIG_HOME=$conf XDG_STATE_HOME=$state
    export PULSE_SERVER=unix:$run/pulse/native
    unset PIPEWIRE_REMOTE PULSE_RUNTIME_PATH

    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
    echo "${bus##*$'\n'}" >>"$dir/pids"

    pipewire >"$dir/pipewire.log" 2>&1 &
    echo $! >>"$dir/pids"
    wait_for "$run/pipewire-0" "pipewire"
    wireplumber >"$dir/wireplumber.log" 2>&1 &
    echo $! >>"$dir/pids"
    pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
    echo $! >>"$dir/pids"
    wait_for "$run/pulse/native" "pipewire-pulse"
    await_answer
    # Unquoted: the module's name and its arguments go as one word each.
    pactl load-module $sink_module >/dev/null
    pactl set-default-sink $SINK
}

# PulseAudio 16 as Debian's desktops other than GNOME run it, with nothing but the null sink
# and the socket for its clients; no D-Bus, no PipeWire.
start_pulseaudio() {
    local dir=$1
    local run=$dir/run
    export XDG_RUNTIME_DIR=$run XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state HOME=$dir
    export PULSE_SERVER=unix:$run/pulse/native
    unset PIPEWIRE_REMOTE PULSE_RUNTIME_PATH DBUS_SESSION_BUS_ADDRESS
    mkdir -p "$run/pulse"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=true \
        --load="$SINK_MODULE" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$run/pulse/native" \
        >"$dir/pulseaudio.log" 2>&1 &
    echo $! >>"$dir/pids"
    wait_for "$run/pulse/native" "pulseaudio"
    await_answer
    pactl set-default-sink $SINK
}

await_answer() {
    local tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        [[ $tries -lt 100 ]] || { echo "sound server does not answer" >&2; return 1; }
        sleep 0.1
    done
}

await_default_sink() {
    # WirePlumber picks the new default up asynchronously.
    local tries=0
    until [[ $(pactl get-default-sink 2>/dev/null) == "$SINK" ]]; do
        tries=$((tries + 1))
        [[ $tries -lt 100 ]] || { echo "null sink did not become the default" >&2; return 1; }
        sleep 0.1
    done
}

# A fifth of a second played into the sink while its monitor is recorded. The first recording
# on a new server at times lost the start of the tone (one quantum, in 1 of 60 new servers;
# none of 93 recordings on a server that had recorded before), which a desktop's long-running
# server has long left behind.
warm_up() {
    parec -d "$SINK.monitor" --raw --format=s16le --rate=44100 --channels=2 >/dev/null &
    local recorder=$!
    head -c $((44100 / 5 * 4)) /dev/zero | pacat --raw --format=s16le --rate=44100 --channels=2
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
}

# Its pid last in the list, so that it stops first and its file is whole. 16-bit stereo at the
# stream's rate on the tests' graph and the daemon, floats at the graph's on the others.
second_recorder() {
    local dir=$1 kind=$2 file
    file=$NFGEN_SECOND_RECORDER/$kind-$(date +%s%N).wav
    case $kind in
        pipewire) pw-record -P stream.capture.sink=true --target "$SINK" --rate 44100 \
                      --channels 2 --format s16 "$file" ;;
        desktop | switching) pw-record -P stream.capture.sink=true --target "$SINK" \
                                 --rate 48000 --channels 2 --format f32 "$file" ;;
        # Without a latency of its own, parec reads in fragments of seconds, and what it holds
        # at its end is lost.
        pulseaudio) parec -d "$SINK.monitor" --latency-msec=20 --rate=44100 --channels=2 \
                        --format=s16le --file-format=wav "$file" ;;
    esac >"$dir/second-recorder.log" 2>&1 &
    echo $! >>"$dir/pids"
}

# Quoted, so that a folder with blanks or quotes in its name survives sourcing.
write_env() {
    local dir=$1
    {
        printf 'export XDG_RUNTIME_DIR=%q\n' "$XDG_RUNTIME_DIR"
        printf 'export XDG_CONFIG_HOME=%q\n' "$XDG_CONFIG_HOME"
        printf 'export XDG_STATE_HOME=%q\n' "$XDG_STATE_HOME"
        printf 'export PULSE_SERVER=%q\n' "$PULSE_SERVER"
        [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] &&
            printf 'export DBUS_SESSION_BUS_ADDRESS=%q\n' "$DBUS_SESSION_BUS_ADDRESS"
        printf 'export NFGEN_TEST_SINK=%q\n' "$SINK"
    } >"$dir/env"
}

wait_for() {
    local path=$1 name=$2 tries=0
    until [[ -S $path ]]; do
        tries=$((tries + 1))
        [[ $tries -lt 100 ]] || { echo "$name did not start" >&2; return 1; }
        sleep 0.1
    done
}

readonly SERVER_PROCESSES=" dbus-daemon pipewire wireplumber pipewire-pulse pulseaudio pw-record parec "

# Whether PID is still one of the server's processes: a stale pid file may name a pid that
# has since gone to another program.
ours() {
    local comm
    comm=$(cat "/proc/$1/comm" 2>/dev/null) || return 1
    [[ $SERVER_PROCESSES == *" $comm "* ]]
}

stop() {
    local dir=$1 pid
    [[ -f $dir/pids ]] || return 0
    # Newest first: the clients of the server before the server, the bus last.
    for pid in $(tac "$dir/pids"); do
        ours "$pid" && kill "$pid" 2>/dev/null || true
    done
    for pid in $(tac "$dir/pids"); do
        for _ in $(seq 50); do
            ours "$pid" || break
            sleep 0.1
        done
        ours "$pid" && kill -9 "$pid" 2>/dev/null || true
    done
    rm -f "$dir/pids"
}

# The fixtures' servers live in folders of BUILD/tests; each one started holds its pids.
stop_all() {
    local dir
    for dir in "$1"/tests/*/; do
        [[ -f $dir/pids ]] && stop "$dir"
    done
    return 0
}

pid_of() {
    local dir=$1 name=$2 pid
    for pid in $(cat "$dir/pids"); do
        [[ $(cat "/proc/$pid/comm" 2>/dev/null) == "$name" ]] && { echo "$pid"; return 0; }
    done
    echo "no $name in $dir" >&2
    return 1
}

pin() {
    local dir=$1 cpu=$2 name
    for name in pipewire wireplumber pipewire-pulse; do
        taskset -a -p -c "$cpu" "$(pid_of "$dir" "$name")" >/dev/null
    done
}

case ${1:-} in
    start) start "${2:?directory}" "${3:-pipewire}" ;;
    stop) stop "${2:?directory}" ;;
    stop-all) stop_all "${2:?build directory}" ;;
    pid) pid_of "${2:?directory}" "${3:?process name}" ;;
    pin) pin "${2:?directory}" "${3:?cpu}" ;;
    *) echo "usage: $0 start DIR [pipewire|desktop|switching|pulseaudio] | stop DIR | stop-all BUILD | pid DIR NAME | pin DIR CPU" >&2; exit 2 ;;
esac
