#!/usr/bin/env bash
# Builds nfgen's Debian package twice, from two copies of the sources in folders of different
# names, under another umask and time zone, and checks that both are the same byte for byte,
# as Debian's Reproducible Builds expect; then checks what the package declares and holds and
# what lintian says of it, unpacks it into a scratch root and runs the desktop tests against
# the unpacked program, outside the build tree (play-installed.sh).
#   check-package.sh SOURCE_DIR BUILD_DIR APP_ID PRIVATE_LIBDIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$1
build=$2
id=$3
libdir=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/nfgen-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

bash "$here/build-debs.sh" "$source" "$work/first" || fail "the first build failed"
(umask 0002 && TZ=UTC-14 bash "$here/build-debs.sh" "$source" "$work/second-build-folder") ||
    fail "the second build failed"
for first in "$work"/first/*.deb "$work"/first/*.ddeb; do
    [[ -f $first ]] || continue
    second=$work/second-build-folder/$(basename "$first")
    [[ -f $second ]] || fail "the second build made no $(basename "$first")"
    if ! cmp -s "$first" "$second"; then
        for deb in "$first" "$second"; do
            mkdir -p "$deb.unpacked"
            (cd "$deb.unpacked" && ar x "$deb" && for t in *.tar.*; do
                mkdir "${t%%.*}" && tar -xf "$t" -C "${t%%.*}" && tar -tvf "$t" >"$t.list"; done)
        done
        diff -r "$first.unpacked" "$second.unpacked" >&2 || true
        fail "two builds of the same sources differ: $(sha256sum "$first" "$second")"
    fi
done
debs=("$work"/first/nfgen_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single package in $work/first"
deb=${debs[0]}
echo "check-package: both builds are $(sha256sum "$deb" | cut -d' ' -f1)"

depends=$(dpkg-deb -f "$deb" Depends)
# The packages' names alone, one a line.
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
# Debian 13 renamed the libraries of the 64-bit time_t transition with a t64 suffix.
for needed in libpipewire-0.3-0 libsdl2-2.0-0 libqt6widgets6 fonts-liberation2 hicolor-icon-theme; do
    grep -qxE "$needed(t64)?" <<<"$names" || fail "Depends lacks $needed: $depends"
done
# Debian's own checks: any error or warning fails; the notes (I:) are shown.
lintian --display-info --fail-on error,warning "$deb" | tee "$work/lintian.log" ||
    fail "lintian: $(grep -c -E '^[EW]:' "$work/lintian.log") errors and warnings"
# Every dependency is there or can be had from the machine's package sources.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get cannot install the package"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
for file in usr/bin/nfgen "usr/$libdir/libbass.so" usr/share/man/man1/nfgen.1.gz \
    usr/share/doc/nfgen/copyright usr/share/doc/nfgen/changelog.Debian.gz \
    "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/48x48/apps/$id.png" \
    "usr/share/icons/hicolor/256x256/apps/$id.png"; do
    [[ -f $root/$file ]] || fail "the package lacks /$file"
done
bash "$here/check-installed-files.sh" "$root" "$id" || fail "the installed files"

# The unpacked program takes the library beside it, not the build folder's.
loaded=$(ldd "$root/usr/bin/nfgen" | awk '$1 == "libbass.so" { print $3 }')
[[ -n $loaded && $(realpath "$loaded") == $(realpath "$root/usr/$libdir/libbass.so") ]] ||
    fail "the program loads ${loaded:-no libbass.so}, not the one it was installed with"
bash "$here/play-installed.sh" "$root/usr/bin/nfgen" "$build" pipewire "$work/artifacts" ||
    fail "the unpacked program"
echo "check-package: $(basename "$deb") installs and plays"
