// A session bus of the test's own with the accessibility bus on it, switched on as a screen
// reader switches it on when it starts: the toolkits then make their windows readable through
// AT-SPI (accessibility.h). This process and the programs it starts reach it through
// DBUS_SESSION_BUS_ADDRESS, which it sets while it lives.
#pragma once

#include <string>

#include "child_process.h"
#include "scratch_folder.h"

class AccessibilityBus {
public:
    // Starts both buses; check error(), which names the package that is missing, if one is.
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const std::string& error() const { return error_; }
    const std::string& address() const { return sessionBus_; }

private:
    ScratchFolder folder_; // the accessibility bus's runtime folder, removed after the buses ended
    std::string sessionBus_;
    Child bus_;
    Child accessibilityBus_;
    std::string error_;
};
