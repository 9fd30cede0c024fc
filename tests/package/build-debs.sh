#!/usr/bin/env bash
# Builds nfgen's binary packages as Debian does (dpkg-buildpackage, debian/rules), from a clean
# copy of the sources in OUT/nfgen, the packages landing in OUT. The build's own tests are
# left to the suite that runs this (DEB_BUILD_OPTIONS=nocheck unless told otherwise). The
# build log goes to OUT/build.log.
#   build-debs.sh SOURCE_DIR OUT
set -euo pipefail
source=$1
out=$2
mkdir -p "$out/nfgen"
out=$(cd "$out" && pwd)
# The sources alone, never a build folder or what an earlier package build left in the tree.
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        (cd "$source" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
        tar -C "$out/nfgen" -xf -
else
    tar -C "$source" --exclude-vcs --exclude='./build*' --exclude='./obj-*' -cf - . |
        tar -C "$out/nfgen" -xf -
fi
(cd "$out/nfgen" &&
    DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-nocheck} dpkg-buildpackage -b -us -uc) \
    >"$out/build.log" 2>&1 || { tail -n 60 "$out/build.log" >&2; exit 1; }
