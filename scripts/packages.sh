# The packages nfgen needs on Debian 12, 13 and unstable, in one place for every script; where a
# library's name differs between them (clang's runtime), the release's default package names it.
# shellcheck disable=SC2034
RUN_PACKAGES=(
    cmake ninja-build g++ pkgconf
    libsdl2-dev libpipewire-0.3-dev libzita-resampler-dev qt6-base-dev fonts-liberation2
)
TEST_PACKAGES=(
    "${RUN_PACKAGES[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev
    libpulse-dev pulseaudio-utils pulseaudio
    pipewire pipewire-pulse wireplumber dbus-daemon
    clang libclang-rt-dev
    xvfb x11-utils openbox xdotool imagemagick
    weston qt6-wayland at-spi2-core libatspi2.0-dev dbus-bin
    librsvg2-bin dpkg-dev desktop-file-utils appstream hicolor-icon-theme lintian man-db
    build-essential debhelper
)
# The peers that scripts/measure/peers.sh plays beside nfgen: speaker-test (alsa-utils, through
# PipeWire's ALSA plugin, which peers.sh unpacks for itself: installed, it would displace the
# PulseAudio package that the tests need), pw-play (pipewire-bin), GStreamer and SoX.
MEASURE_PACKAGES=(
    "${TEST_PACKAGES[@]}"
    sox libsox-fmt-pulse tmux valgrind x11-xserver-utils
    alsa-utils pipewire-bin gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-pipewire
)
# A cross build (scripts/test-cross.sh): of the machine's own architecture, the tools that
# build and emulate, and the servers, sessions and tools that the tests start, which stay
# native; QEMU's user mode alone (qemu-user on Debian 13 on, qemu-user-static before), never
# the packages that register it with the kernel.
CROSS_HOST_PACKAGES=(
    cmake ninja-build pkgconf dpkg-dev qt6-base-dev-tools librsvg2-bin
    pulseaudio-utils pulseaudio pipewire pipewire-pulse wireplumber dbus-daemon dbus-bin
    xvfb x11-utils openbox xdotool imagemagick weston at-spi2-core fonts-liberation2
)
# ... and of the target architecture, each installed as NAME:ARCH: what the program and its
# tests link with, PipeWire's modules, which the library loads, Qt's Wayland platform, and
# alsa-lib's plugins, which the native PulseAudio's ALSA configuration loads.
CROSS_TARGET_PACKAGES=(
    libsdl2-dev libpipewire-0.3-dev libpipewire-0.3-modules libzita-resampler-dev qt6-base-dev
    qt6-wayland libgtest-dev libgmock-dev libbenchmark-dev libpulse-dev libatspi2.0-dev
    libasound2-plugins
)
