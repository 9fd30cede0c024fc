# The Debian 12 packages nfgen needs, in one place for every script.
# shellcheck disable=SC2034
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev qt6-base-dev fonts-liberation2
)
TEST_PACKAGES=(
    "${RUN_PACKAGES[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev
    libpipewire-0.3-dev pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon
    clang libclang-rt-14-dev
    xvfb x11-utils openbox xdotool imagemagick
    librsvg2-bin dpkg-dev desktop-file-utils appstream hicolor-icon-theme
)
MEASURE_PACKAGES=(
    "${TEST_PACKAGES[@]}"
    sox libsox-fmt-pulse tmux
)
