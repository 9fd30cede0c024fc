# Sourced by the measuring scripts: a private X server (Xvfb, on CPU 0 with the sound server
# when PIN_X is set) with Openbox, in the folder $x, DISPLAY pointed at it. stop_x ends both.
xpids=()
stop_x() {
    kill "${xpids[@]}" 2>/dev/null || true
}
mkdir -p "$x"
# Xvfb picks a free display and writes its number once it takes clients.
${PIN_X:+taskset -c 0} Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$x/display" 2>"$x/xvfb.log" &
xpids+=($!)
for _ in $(seq 100); do [[ -s $x/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$x/display")
openbox >"$x/openbox.log" 2>&1 &
xpids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done
