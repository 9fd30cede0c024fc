#!/usr/bin/env bash
# Builds nfgen's Debian package twice from the same sources, in two build folders and a few
# seconds apart, and checks that the two are the same byte for byte, as Debian's Reproducible
# Builds expect. On a difference it names the members that differ.
#   check-reproducible.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/nfgen-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check-reproducible: $*" >&2; exit 1; }

build() {
    local folder=$1
    cmake -S "$source" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNFGEN_BUILD_TESTS=OFF \
        -DNFGEN_BUILD_BENCHMARKS=OFF >"$folder.log" 2>&1 &&
        cmake --build "$folder" -j2 >>"$folder.log" 2>&1 &&
        (cd "$folder" && cpack >>"$folder.log" 2>&1) ||
        { cat "$folder.log"; fail "the build in $folder failed"; }
}

build "$work/first"
sleep 2
build "$work/second-build-folder"
first=("$work"/first/nfgen_*.deb)
second=("$work"/second-build-folder/nfgen_*.deb)
if ! cmp -s "${first[0]}" "${second[0]}"; then
    for deb in first second; do
        mkdir -p "$work/$deb-unpacked"
        (cd "$work/$deb-unpacked" && ar x "${!deb}" && for t in *.tar.*; do
            mkdir "${t%%.*}" && tar -xf "$t" -C "${t%%.*}" && tar -tvf "$t" >"$t.list"; done)
    done
    diff -r "$work/first-unpacked" "$work/second-unpacked" >&2 || true
    fail "two builds of the same sources differ: $(sha256sum "${first[0]}" "${second[0]}")"
fi
echo "check-reproducible: both builds are $(sha256sum "${first[0]}" | cut -d' ' -f1)"
