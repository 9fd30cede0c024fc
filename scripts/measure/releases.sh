#!/usr/bin/env bash
# The figures that a release must hold, on this machine's release and then in a fresh Debian 13
# root (scripts/test-release.sh trixie), one after the other, each in its own test build: the range
# (level, SINAD and mirror from 1000 to 22000 Hz on the desktop's graph, as DesktopGraphRange
# prints them), the whole chain's CPU against SoX (cpu.sh), click to sound (latency.sh) and
# dropouts under LOOPS busy loops as root and as an ordinary user (dropouts.sh). Each release's
# output goes to OUT/RELEASE.log; the summary lines are printed. Needs root.
#   bash scripts/measure/releases.sh [OUT] [LOOPS]     both releases
#   bash scripts/measure/releases.sh here [LOOPS]      this release only (what runs in the root)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
loops=${2:-8}

measure_here() {
    bash "$root/scripts/install-deps.sh" measure >/dev/null
    cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build/test" -j2 >/dev/null
    echo "== $(. /etc/os-release && echo "$PRETTY_NAME"), PipeWire $(pipewire --version |
        awk '/Linked with/ { print $NF }'), $(nproc) CPUs, $(date -u +%Y-%m-%d)"
    echo "== the range on the desktop's graph"
    ctest --test-dir "$root/build/test" -R 'DesktopGraphRange' -V 2>&1 |
        awk '/\[ RUN / { n = split($NF, part, "/"); tone = part[n] }
             / (left|right): level / { sub(/^[0-9]+: /, ""); print tone ", " $0 }'
    echo "== CPU"
    bash "$root/scripts/measure/cpu.sh" 5 6
    echo "== click to sound"
    bash "$root/scripts/measure/latency.sh" 20 "$loops"
    echo "== dropouts"
    NFGEN_USERS="root nobody" bash "$root/scripts/measure/dropouts.sh" 2 "$loops" 20
}

if [[ ${1:-} == here ]]; then
    measure_here
    exit
fi
out=${1:-$(mktemp -d /tmp/nfgen-releases.XXXXXX)}
mkdir -p "$out"
release=$(. /etc/os-release && echo "debian$VERSION_ID")
measure_here >"$out/$release.log" 2>&1
bash "$root/scripts/test-release.sh" trixie -- bash scripts/measure/releases.sh here "$loops" \
    >"$out/debian13.log" 2>&1
for log in "$out/$release.log" "$out/debian13.log"; do
    echo
    grep -E '^== |medians of|busy loops: |^\| |left: |right: ' "$log"
done
echo
echo "the whole output: $out"
