#!/usr/bin/env bash
# Makes nfgen's Debian package from a build folder, checks what it declares and holds and what
# lintian says of it, unpacks it into a scratch root and runs the desktop tests (X11 and
# Wayland) against the unpacked program, outside the build tree.
#   check-package.sh BUILD_DIR DESKTOP_TEST WAYLAND_TEST APP_ID PRIVATE_LIBDIR
set -euo pipefail
build=$1
x11_test=$2
wayland_test=$3
id=$4
libdir=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/nfgen-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/out/nfgen_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single package in $work/out"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
# The packages' names alone, one a line.
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
# Debian 13 renamed the libraries of the 64-bit time_t transition with a t64 suffix.
for needed in libpipewire-0.3-0 libsdl2-2.0-0 libqt6widgets6 fonts-liberation2; do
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
    usr/share/doc/nfgen/copyright usr/share/doc/nfgen/changelog.gz \
    "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/48x48/apps/$id.png" \
    "usr/share/icons/hicolor/256x256/apps/$id.png"; do
    [[ -f $root/$file ]] || fail "the package lacks /$file"
done
desktop-file-validate "$share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "metainfo"
# The manual page reads without a warning, and its whatis line is there for apropos.
man_warnings=$(man --warnings -l "$share/man/man1/nfgen.1.gz" 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "man --warnings: $man_warnings"
lexgrog "$share/man/man1/nfgen.1.gz" | grep -q 'nfgen - ' || fail "no whatis line in the manual page"

# The unpacked program takes the library beside it, not the build folder's.
loaded=$(ldd "$root/usr/bin/nfgen" | awk '$1 == "libbass.so" { print $3 }')
[[ -n $loaded && $(realpath "$loaded") == $(realpath "$root/usr/$libdir/libbass.so") ]] ||
    fail "the program loads ${loaded:-no libbass.so}, not the one it was installed with"
cd "$work"
# Runs the tests of PROGRAM that FILTER names against the unpacked program; PASSED is gtest's
# summary of them ("2 tests"), since a filter that matches nothing passes too.
run_unpacked() {
    local program=$1 filter=$2 passed=$3 log=$work/$(basename "$1").log
    NFGEN_PROGRAM=$root/usr/bin/nfgen NFGEN_ARTIFACTS=$work/artifacts "$program" \
        --gtest_filter="$filter" | tee "$log"
    grep -q "^\[  PASSED  \] $passed\.\$" "$log" || fail "$(basename "$program") did not run"
}
run_unpacked "$x11_test" 'X11.TonEin*:X11.TheInstalled*' "2 tests"
run_unpacked "$wayland_test" 'Wayland.TheWindowCarries*' "1 test"
echo "check-package: $(basename "$deb") installs and plays"
