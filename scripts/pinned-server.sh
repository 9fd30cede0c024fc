# Sourced by the measuring scripts: a private sound server in a scratch folder ($server), its
# environment exported, its processes pinned to CPU 0; the tests' graph, or the one that
# $graph names (desktop: 48000 Hz, the quantum free). start_pinned_server KIND replaces it with
# another. On exit, Ctrl-C included, it stops the server and the player whose pid the script
# keeps in $playing.
playing=
cleanup() {
    [[ -n $playing ]] && kill "$playing" 2>/dev/null
    bash "$root/scripts/sound-server.sh" stop "$server"
    rm -rf "$server"
}
server=$(mktemp -d /tmp/nfgen-sound.XXXXXX)
trap cleanup EXIT
trap 'exit 130' INT TERM
start_pinned_server() {
    bash "$root/scripts/sound-server.sh" start "$server" "$1"
    source "$server/env"
    bash "$root/scripts/sound-server.sh" pin "$server" 0
}
start_pinned_server "${graph:-pipewire}"
