/*
 * Runs a headless Weston on a socket in a scratch folder, then brings up the accessibility bus.
 * The constructor stops at the first failure and leaves the reason in error_. Weston's own tools
 * get the runtime folder and the socket's name, while tested programs get the socket's full path.
 * Pictures are made by finding the window's rectangle in the scene text, shooting the whole output
 * and cropping it.
 */
#include "wayland_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

const std::string kWeston = "/usr/bin/weston";

bool executable(const std::string& path)
{
    return access(path.c_str(), X_OK) == 0;
}

// Looks up to 100 times, 50 ms apart, so it gives up after about 5 seconds.
bool awaitPath(const std::string& path)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (std::filesystem::exists(path))
            return true;
        usleep(50000);
    }
    return false;
}

} // namespace

WaylandSession::WaylandSession() : folder_("wayland")
{
    if (!executable(kWeston)) {
        error_ = kWeston + " is missing: install Debian's package weston";
        return;
    }
    if (!folder_.error().empty()) {
        error_ = folder_.error();
        return;
    }
    display_ = folder_ / "wayland-nfgen";
    // --debug lets the screenshooter and weston-debug in.
    compositor_ = spawnChild(kWeston,
                             {"--backend=headless-backend.so", "--use-pixman",
                              "--socket=wayland-nfgen", "--width=640", "--height=480",
                              "--idle-time=0", "--debug", "--log=" + folder_ / "weston.log"},
                             ownSocket());
    if (!awaitPath(display_)) {
        error_ = "Weston did not start; its log is " + folder_ / "weston.log";
        return;
    }

    accessibility_ = std::make_unique<AccessibilityBus>();
    error_ = accessibility_->error();
}

WaylandSession::~WaylandSession()
{
    // The bus goes while the compositor still runs; left to the member's own destruction, it would
    // outlive it.
    accessibility_.reset();
    endChild(compositor_);
}

std::map<std::string, std::string> WaylandSession::ownSocket() const
{
    return {{"XDG_RUNTIME_DIR", folder_.path()}, {"WAYLAND_DISPLAY", "wayland-nfgen"}};
}

// Call it only when error() is empty: after an early return of the constructor accessibility_ is
// null.
std::map<std::string, std::string> WaylandSession::environment() const
{
    // An absolute WAYLAND_DISPLAY: the program keeps the sound server's XDG_RUNTIME_DIR.
    return {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", display_}, {"DISPLAY", ""},
            {"DBUS_SESSION_BUS_ADDRESS", accessibility_->address()}};
}

std::string WaylandSession::sceneGraph() const
{
    // It prints the scene once and ends.
    return outputOf("/usr/bin/weston-debug", {"scene-graph"}, ownSocket());
}

bool WaylandSession::takePicture(const std::string& scene, const std::string& title,
                                 const std::string& path) const
{
    // The view's place in the output, from the lines after the window's own.
    const size_t window = scene.find("top-level window '" + title);
    // The title is matched from its start without a closing quote, so a longer title that begins
    // the same also fits. The first position after it is taken as the view's.
    const size_t position = scene.find("position: (", window);
    Area view{};
    int right = 0, bottom = 0;
    if (window == std::string::npos || position == std::string::npos ||
        std::sscanf(scene.c_str() + position, "position: (%d, %d) -> (%d, %d)", &view.left,
                    &view.top, &right, &bottom) != 4)
        return false;
    // The scene gives two corners: (10, 20) -> (410, 320) becomes 400 by 300 at 10, 20.
    view.width = right - view.left;
    view.height = bottom - view.top;

    // The screenshooter writes the whole output into its working folder.
    const std::string shots = folder_ / "shots";
    std::filesystem::create_directories(shots);
    // The folder is passed as $1, so the shell doesn't parse its characters as code; exec makes
    // the exit status the screenshooter's own.
    Child shooter = spawnChild("/bin/sh", {"-c", "cd \"$1\" && exec /usr/bin/weston-screenshooter",
                                           "sh", shots},
                               ownSocket());
    if (waitFor(shooter) != 0)
        return false;
    std::string shot;
    // The file's name isn't known beforehand, so the folder is searched; removing the shot below
    // leaves it empty for the next call.
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        shot = entry.path().string();
    if (shot.empty())
        return false;
    outputOf("/usr/bin/convert", {shot, "-crop", geometryOf(view), "+repage", path});
    std::filesystem::remove(shot);
    return std::filesystem::exists(path);
}
