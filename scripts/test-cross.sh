#!/usr/bin/env bash
# Cross-builds nfgen's Release tree with its tests for each Debian architecture ARCH given, as
# Debian's cross toolchains build it, and runs every test with ctest, each test program under
# QEMU's user mode called directly: registered with the kernel (binfmt_misc), it would change
# the whole machine. The sound servers, displays and tools that the tests start stay the
# machine's own. PipeWire's protocol is in each side's own byte order, so where the target's
# order is not the machine's (s390x on amd64), only the tests that need no server run.
# As root, in a throwaway root of the machine's architecture: scripts/test-arch.sh makes one.
#   bash scripts/test-cross.sh ARCH...
# NFGEN_EXACTNESS_SLOTS=N: the two long exactness checks compare N slots (10^9 by default).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
[[ $# -gt 0 ]] || { echo "usage: $0 ARCH..." >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "$0: needs root (dpkg --add-architecture)" >&2; exit 2; }

# QEMU's name for the architecture's processor.
qemu_cpu() {
    case $1 in
        arm64) echo aarch64 ;;
        armhf | armel) echo arm ;;
        ppc64el) echo ppc64le ;;
        riscv64 | s390x) echo "$1" ;;
        *) return 1 ;;
    esac
}
for arch in "$@"; do
    qemu_cpu "$arch" >/dev/null ||
        { echo "$0: not an architecture of Debian's releases: $arch" >&2; exit 2; }
done

step_start=$SECONDS
took() {
    echo "test-cross.sh: $1 took $((SECONDS - step_start)) s"
    step_start=$SECONDS
}

for arch in "$@"; do
    dpkg --add-architecture "$arch"
done
apt-get update -q
# QEMU's static programs, which take no LD_PRELOAD meant for the target: qemu-user-static
# until Debian 12; from Debian 13 on qemu-user holds them, and qemu-user-static only pulls in
# the package that registers them. Those that register (the trailing "-") are never installed.
qemu="qemu-user-static"
apt-cache depends qemu-user-static 2>/dev/null | grep -q 'Depends: qemu-user-binfmt' &&
    qemu="qemu-user"
packages=("${CROSS_HOST_PACKAGES[@]}" "$qemu" qemu-user-binfmt- binfmt-support-)
for arch in "$@"; do
    packages+=(crossbuild-essential-"$arch")
    for package in "${CROSS_TARGET_PACKAGES[@]}"; do
        packages+=("$package:$arch")
    done
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${packages[@]}"
# WirePlumber 0.4 (Debian 12) will not start where logind's folders are missing.
mkdir -p /run/systemd/seats /run/systemd/users /run/systemd/sessions
took "installing"

native_endian=$(dpkg-architecture -qDEB_HOST_ARCH_ENDIAN)
# One architecture's failure does not keep the next from its tests.
failed=()
builds=()
trap 'for b in "${builds[@]}"; do
          bash "$root/scripts/sound-server.sh" stop-all "$b"
      done' EXIT
for arch in "$@"; do
    build=$root/build/cross-$arch
    builds+=("$build")
    triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH)
    cpu=$(qemu_cpu "$arch")
    emulator=/usr/bin/qemu-$cpu-static
    [[ -x $emulator ]] || emulator=/usr/bin/qemu-$cpu
    mkdir -p "$build"
    # pkg-config sees the target's libraries only; Qt's host tools (moc, uic, rcc) are the
    # machine's, where the target's Qt looks for them.
    cat >"$build/toolchain.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR $(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU))
set(CMAKE_C_COMPILER $triplet-gcc)
set(CMAKE_CXX_COMPILER $triplet-g++)
set(CMAKE_LIBRARY_ARCHITECTURE $triplet)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/$triplet/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR $emulator;-L;/)
TOOLCHAIN
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$build/toolchain.cmake" \
        -DNFGEN_EXACTNESS_SLOTS="${NFGEN_EXACTNESS_SLOTS:-1000000000}"
    if ! cmake --build "$build" -j"$(nproc)"; then
        failed+=("$arch")
        continue
    fi
    took "the $arch build"
    only=()
    endian=$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_ENDIAN)
    if [[ $endian != "$native_endian" ]]; then
        echo "$arch is $endian-endian and this machine $native_endian-endian:" \
            "only the tests that need no server run"
        only=(--label-exclude session)
    fi
    ctest --test-dir "$build" --output-on-failure --schedule-random "${only[@]}" ||
        failed+=("$arch")
    took "the $arch tests"
done
[[ ${#failed[@]} -eq 0 ]] || { echo "test-cross.sh: failed on ${failed[*]}" >&2; exit 1; }
