# `cpack` in the build folder makes a Debian package of what `cmake --install` installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nfgen)
set(CPACK_PACKAGE_VENDOR "die nfgen-Entwickler")
set(CPACK_PACKAGE_CONTACT "die nfgen-Entwickler <nfgen@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo sine generator for the audio frequency range")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION "nfgen plays a sine of 1 to 22000 Hz on both channels of the default
sound device, through PipeWire, or through SDL2 on PulseAudio and ALSA.
Frequency and level move while it plays, in steps of 10 Hz and 5 %, without a
click, and a sweep tunes it by 1 Hz every 25 ms. For testing speakers,
amplifiers, rooms and ears.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debugging symbols do not ship.
set(CPACK_STRIP_FILES ON)
# The libraries it links come from dpkg-shlibdeps; the rest it needs by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# hicolor-icon-theme describes the icon folders, without which no icon of ours is found.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, hicolor-icon-theme")
# A sound server to play through, and Qt's Wayland plugin to run as a native Wayland client.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire | pulseaudio, qt6-wayland")
# Every file in the package dated SOURCE_DATE_EPOCH, or the commit's time.
execute_process(COMMAND date -u -d "${NFGEN_RELEASE_DATE} 12:00" +%s OUTPUT_VARIABLE NFGEN_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(data/source-date-epoch.cmake.in source-date-epoch.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/source-date-epoch.cmake)
include(CPack)
