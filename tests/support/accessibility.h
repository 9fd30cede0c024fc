// The program's window as assistive technology meets it: through AT-SPI, on the accessibility
// bus of the session bus that DBUS_SESSION_BUS_ADDRESS names. Works the same under X11 and
// Wayland, where no input can be sent from outside.
#pragma once

#include <string>
#include <vector>

struct _AtspiAccessible;

class AccessibleWindow {
public:
    // The top-level window whose name contains `title` of the application `application`, once
    // it is there (at most `seconds`); check found().
    AccessibleWindow(const std::string& application, const std::string& title, int seconds);
    ~AccessibleWindow();
    AccessibleWindow(const AccessibleWindow&) = delete;
    AccessibleWindow& operator=(const AccessibleWindow&) = delete;

    bool found() const { return window_ != nullptr; }
    // Presses the push button named `name` as a screen reader does, through its action;
    // false if there is none.
    bool press(const std::string& name);
    // The text of the field named `name`, or nothing if there is none.
    std::string textOf(const std::string& name);
    // The names of every text field, as a screen reader reads them out.
    std::vector<std::string> fieldNames();

private:
    _AtspiAccessible* window_ = nullptr;
};
