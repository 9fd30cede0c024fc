#!/usr/bin/env bash
# Cross-builds nfgen for each Debian architecture ARCH given (arm64, armhf, armel, ppc64el,
# riscv64, s390x) and runs its tests under QEMU (scripts/test-cross.sh), as root, in a fresh
# root of RELEASE that scripts/test-release.sh makes and throws away again. Unless named, the
# release is Debian 12, with the oldest compiler that nfgen supports, or Debian 13 where riscv64
# is among them, which Debian 12 does not build. Settings NFGEN_NAME=VALUE go to test-cross.sh:
#   bash scripts/test-arch.sh [bookworm|trixie|forky|sid] ARCH... [NFGEN_NAME=VALUE...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suite=
if [[ ${1:-} == @(bookworm|trixie|forky|sid) ]]; then
    suite=$1
    shift
fi
arches=()
while [[ $# -gt 0 && $1 != NFGEN_*=* ]]; do
    arches+=("$1")
    shift
done
[[ ${#arches[@]} -gt 0 ]] ||
    { echo "usage: $0 [bookworm|trixie|forky|sid] ARCH... [NFGEN_NAME=VALUE...]" >&2; exit 2; }
if [[ -z $suite ]]; then
    suite=bookworm
    [[ " ${arches[*]} " == *" riscv64 "* ]] && suite=trixie
fi
exec bash "$here/test-release.sh" "$suite" "$@" -- bash scripts/test-cross.sh "${arches[@]}"
