#!/usr/bin/env bash
# Runs README's test command on another Debian release from a Debian 12 (or later) machine, as
# root: in a fresh root of that release made with debootstrap from the package mirror that apt
# already uses, on a clean clone of this repository's HEAD, in private mount and pid
# namespaces, so that nothing it mounts or starts outlives it, even when it is killed.
#
# RELEASE is a suite's code name: bookworm (12), trixie (13), forky (14) or sid (unstable).
# The fresh root is kept as a tarball in NFGEN_ROOT_CACHE (default /var/cache/nfgen) and made
# again when it is a week old; the packages that the test command downloads are kept there
# too. Every run unpacks a copy of its own. Arguments NAME=VALUE go to the command's
# environment (NFGEN_TEST_BUILDS=release); after `--`, a command of the maintainer's own runs in
# the root's copy of the repository in place of the test command, such as a measuring tool:
#   bash scripts/test-release.sh RELEASE [NAME=VALUE...] [-- COMMAND...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite=${1:-}
[[ $suite == @(bookworm|trixie|forky|sid) ]] ||
    { echo "usage: $0 bookworm|trixie|forky|sid [NAME=VALUE...] [-- COMMAND...]" >&2; exit 2; }
shift
cache=${NFGEN_ROOT_CACHE:-/var/cache/nfgen}
tarball=$cache/$suite-minbase.tar
archives=$cache/$suite-archives

[[ $(id -u) -eq 0 ]] || { echo "$0: needs root (debootstrap, chroot, namespaces)" >&2; exit 2; }
settings=()
while [[ $# -gt 0 && $1 != -- ]]; do
    [[ $1 =~ ^NFGEN_[A-Z_]+=[A-Za-z0-9_.,-]*$ ]] ||
        { echo "$0: not a NFGEN_NAME=value setting: $1" >&2; exit 2; }
    settings+=("$1")
    shift
done
[[ $# -gt 0 ]] && shift
command=("$@")
[[ ${#command[@]} -gt 0 ]] || command=(bash scripts/test.sh)

# The mirror that apt here already uses, never one written into this repository.
mirror() {
    local uri sources=/etc/apt/sources.list.d/debian.sources
    uri=$(awk '$1 == "URIs:" { print $2; exit }' "$sources" 2>/dev/null) || true
    [[ -n $uri ]] ||
        uri=$(awk '$1 == "deb" && $2 !~ /^\[/ { print $2; exit }' /etc/apt/sources.list)
    [[ -n $uri ]] || { echo "$0: apt's sources name no Debian mirror" >&2; exit 1; }
    echo "$uri"
}

# One run of a release at a time: under its lock, what a killed run left of its copy goes first.
mkdir -p "$cache"
exec 9>"$cache/$suite.lock"
flock 9
rm -rf --one-file-system "$cache/$suite-run".*
work=$(mktemp -d "$cache/$suite-run.XXXXXX")
# The namespaces took every mount with them, so nothing under the root is mounted here.
trap 'rm -rf --one-file-system "$work"' EXIT

if [[ ! -s $tarball ]] || [[ -n $(find "$tarball" -mtime +6) ]]; then
    command -v debootstrap >/dev/null || {
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
    }
    echo "making a fresh $suite root with debootstrap"
    debootstrap --variant=minbase --include=git,ca-certificates,sudo "$suite" "$work/fresh" \
        "$(mirror)" >"$work/debootstrap.log" 2>&1 || {
        tail -n 30 "$work/debootstrap.log" >&2
        exit 1
    }
    tar -C "$work/fresh" --numeric-owner -cf "$tarball.new" .
    mv "$tarball.new" "$tarball"
    rm -rf --one-file-system "$work/fresh"
fi

rootfs=$work/root
mkdir -p "$rootfs" "$archives/partial"
tar -C "$rootfs" --numeric-owner -xf "$tarball"
cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
# The mirror serves unstable and the next release as a snapshot, whose Release file is long
# past the date it is valid until. Only this throwaway root takes it as it is.
if [[ $suite == @(forky|sid) ]]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$rootfs/etc/apt/apt.conf.d/99snapshot"
fi
git clone -q --no-local "$root" "$rootfs/src/nfgen"
echo "Debian $(cat "$rootfs/etc/debian_version") ($suite) root at $rootfs," \
    "testing $(git -C "$root" rev-parse --short HEAD)"

unshare --mount --pid --fork --propagation private bash -euo pipefail -c '
    r=$1 archives=$2 count=$3
    shift 3
    mount -t proc proc "$r/proc"
    mount -t sysfs sys "$r/sys"
    mount --rbind /dev "$r/dev"
    mount -t tmpfs tmpfs "$r/dev/shm"
    mount -t tmpfs tmpfs "$r/run"
    mount -t tmpfs tmpfs "$r/tmp"
    mount --bind "$archives" "$r/var/cache/apt/archives"
    exec chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        "${@:1:count}" bash -c "cd /src/nfgen && exec \"\$@\" </dev/null" command "${@:count+1}"
' nfgen-"$suite" "$rootfs" "$archives" "${#settings[@]}" "${settings[@]}" "${command[@]}"
