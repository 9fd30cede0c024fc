/*
 * Starts Xvfb, then Openbox on it, and drives windows by running one command-line tool per action.
 * The tools find the server through DISPLAY, which the constructor sets for the whole process, so
 * the static methods need a living session.
 */
#include "x_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const std::string kXdotool = "/usr/bin/xdotool";

// A window manager that follows the EWMH standard sets this property on the root window; until
// then xprop prints no window id.
bool windowManagerRuns()
{
    return outputOf("/usr/bin/xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
           std::string::npos;
}

} // namespace

XSession::XSession()
{
    // Xvfb picks a free display itself and writes its number once it accepts clients.
    server_ = spawnChild("/usr/bin/Xvfb",
                         {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    const std::string number = nextLine(server_);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    // Must come before Openbox is spawned, which learns its display from here: number 99 becomes
    // ":99".
    setenv("DISPLAY", (":" + number).c_str(), 1);
    windowManager_ = spawnChild("/usr/bin/openbox", {});
    for (int tries = 0; tries < 100 && !windowManagerRuns(); ++tries)
        usleep(50000);
    // Asked once more, so that a start during the last pause still counts.
    if (!windowManagerRuns())
        error_ = "Openbox did not start";
}

XSession::~XSession()
{
    endChild(windowManager_);
    endChild(server_);
    unsetenv("DISPLAY");
}

std::string XSession::awaitWindow(const std::string& title)
{
    Child search = spawnChild(
        "/usr/bin/timeout", {"4", kXdotool, "search", "--sync", "--onlyvisible", "--name", title});
    // Only the first line is read, so of several matching windows the first one printed is used.
    const std::string window = nextLine(search);
    waitFor(search);
    return window;
}

void XSession::click(const std::string& window, Point at)
{
    outputOf(kXdotool, {"mousemove", "--sync", "--window", window, std::to_string(at.x),
                        std::to_string(at.y), "click", "1"});
}

void XSession::typeInto(const std::string& window, Point field, const std::string& text)
{
    // One xdotool run chains all steps in order; type stands last because it takes the remaining
    // arguments as text.
    outputOf(kXdotool, {"mousemove", "--sync", "--window", window, std::to_string(field.x),
                        std::to_string(field.y), "click", "1", "key", "ctrl+a", "type", text});
}

void XSession::press(const std::string& keys)
{
    outputOf(kXdotool, {"key", keys});
}

size_t XSession::pixelsOf(const std::string& window, Area area, const std::string& rgb)
{
    // One line per pixel: "x,y: (r,g,b)  #RRGGBB  srgb(...)".
    const std::string pixels = outputOf("/usr/bin/import", {"-window", window, "-crop",
                                                            geometryOf(area), "+repage", "-depth",
                                                            "8", "txt:-"});
    size_t count = 0;
    // The spaces on both sides make the colour match a whole column. ImageMagick prints the hex
    // digits in capitals, so rgb must have them too.
    for (size_t at = pixels.find(" " + rgb + " "); at != std::string::npos;
         at = pixels.find(" " + rgb + " ", at + 1))
        ++count;
    return count;
}

void XSession::takePicture(const std::string& window, const std::string& path)
{
    outputOf("/usr/bin/import", {"-frame", "-window", window, path});
}
