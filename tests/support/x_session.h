// A private X server (Xvfb) with a window manager (Openbox), for the program's own window as a
// person meets it: clicks and keys go in as real X input events (xdotool), pictures come out of
// the server (ImageMagick's import).
#pragma once

#include <string>

#include "child_process.h"
#include "desktop_program.h"

struct Point {
    int x;
    int y;
};

class XSession {
public:
    // Starts the server and the window manager and points DISPLAY at them; check error().
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& error() const { return error_; }

    // The visible window whose title contains `title`, once it is there (at most 4 s); empty
    // if it never is.
    static std::string awaitWindow(const std::string& title);
    // A left click at `at` in the window's client area.
    static void click(const std::string& window, Point at);
    // Clicks into the field at `field`, selects its text and types `text` over it.
    static void typeInto(const std::string& window, Point field, const std::string& text);
    // Presses `keys` (xdotool's names, such as alt+F4) wherever the keyboard focus is.
    static void press(const std::string& keys);
    // How many pixels of `area` of the window's client area have the colour `rgb` ("#FF0000").
    static size_t pixelsOf(const std::string& window, Area area, const std::string& rgb);
    // The window with its frame as a PNG at `path`.
    static void takePicture(const std::string& window, const std::string& path);

private:
    Child server_;
    Child windowManager_;
    std::string error_;
};
