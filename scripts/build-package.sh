#!/usr/bin/env bash
# Builds nfgen's Debian source and binary packages as Debian's build daemons do, and checks
# them as Debian's archive does. With RELEASE (bookworm, trixie, forky, sid), as root, in a fresh
# root of that release (scripts/test-release.sh); without, on this system, which it changes as
# such a root may be changed:
#   - the upstream tarball from `git archive`, the packaging beside it;
#   - only build-essential and the Build-Depends installed (apt-get build-dep), then
#     dpkg-buildpackage, source and binary, with the build-time tests;
#   - lintian --pedantic --info on the .changes, blhc on the build log;
#   - autopkgtest on the packages, in this system (its null server);
#   - a second binary build from another folder, under another umask and time zone, compared
#     byte for byte.
# The results stay in NFGEN_PACKAGE_OUT (default build/package in the sources).
#   bash scripts/build-package.sh [RELEASE]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -gt 0 ]]; then
    exec bash "$root/scripts/test-release.sh" "$1" -- bash scripts/build-package.sh
fi
out=${NFGEN_PACKAGE_OUT:-$root/build/package}
fail() { echo "build-package: $*" >&2; exit 1; }
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
install() {
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

"${sudo[@]}" apt-get update -q
install build-essential dpkg-dev git ca-certificates
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
upstream=${version%-*}
rm -rf "$out" && mkdir -p "$out"
# The tarball of the commit, as a release of it is cut; Debian's packaging comes beside it.
git -C "$root" archive --format=tar --prefix="nfgen-$upstream/" HEAD |
    gzip -9 -n >"$out/nfgen_$upstream.orig.tar.gz"
unpack() {
    local folder=$1
    mkdir -p "$folder"
    tar -C "$folder" -xzf "$out/nfgen_$upstream.orig.tar.gz"
    cp -a "$root/debian" "$folder/nfgen-$upstream/"
    cp "$out/nfgen_$upstream.orig.tar.gz" "$folder/"
}
unpack "$out/first"
(cd "$out/first/nfgen-$upstream" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get build-dep -y -q --no-install-recommends ./)
(cd "$out/first/nfgen-$upstream" && dpkg-buildpackage -us -uc) 2>&1 |
    tee "$out/build.log" || fail "dpkg-buildpackage failed"
changes=$(ls "$out"/first/nfgen_"$version"_*.changes)

# The checks' own tools come only now, after the build.
install lintian blhc autopkgtest
# The packaging follows the policy of the release it is uploaded to, unstable; an older
# release's lintian knows only its own, older one.
suppress=()
[[ $(. /etc/os-release && echo "${VERSION_CODENAME:-}") == @(bookworm|trixie) ]] &&
    suppress=(--suppress-tags newer-standards-version)
lintian --pedantic --info --fail-on error,warning "${suppress[@]}" \
    "$changes" | tee "$out/lintian.log" || fail "lintian: errors or warnings"
blhc --all --debian "$out/build.log" | tee "$out/blhc.log" || fail "blhc: flags missing"

autopkgtest --output-dir "$out/autopkgtest" "$changes" -- null ||
    fail "autopkgtest: exit code $?"

# The second build: another folder, umask and time zone.
unpack "$out/second-build-folder"
(cd "$out/second-build-folder/nfgen-$upstream" && umask 0002 &&
    TZ=UTC-14 DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b -us -uc) >"$out/second.log" 2>&1 ||
    { tail -n 40 "$out/second.log"; fail "the second build failed"; }
for deb in "$out"/first/*.deb "$out"/first/*.ddeb; do
    [[ -f $deb ]] || continue
    cmp "$deb" "$out/second-build-folder/$(basename "$deb")" ||
        fail "$(basename "$deb") differs between the two builds"
done
echo "build-package: $(basename "$changes") built, linted, tested and reproduced"
