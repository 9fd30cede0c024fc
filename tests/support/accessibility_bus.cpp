/*
 * Brings up a private session bus, then the accessibility bus on it, and switches accessibility
 * on. The order matters, since the launcher and dbus-send reach the session bus through the
 * environment variable set in between. A step that fails leaves its reason in error_ and ends the
 * constructor early.
 */
#include "accessibility_bus.h"

#include <stdlib.h>
#include <unistd.h>

#include <utility>

namespace {

const std::string kAccessibilityLauncher = "/usr/libexec/at-spi-bus-launcher";

} // namespace

AccessibilityBus::AccessibilityBus() : folder_("a11y")
{
    for (const auto& [tool, package] :
         {std::pair{kAccessibilityLauncher, "at-spi2-core"},
          std::pair{std::string("/usr/bin/dbus-send"), "dbus-bin"}}) {
        if (access(tool.c_str(), X_OK) != 0) {
            error_ = tool + " is missing: install Debian's package " + package;
            return;
        }
    }
    if (!folder_.error().empty()) {
        error_ = folder_.error();
        return;
    }
    // The daemon writes its address to descriptor 1, its standard output, where the next line
    // reads it.
    bus_ = spawnChild("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    sessionBus_ = nextLine(bus_);
    if (sessionBus_.empty()) {
        error_ = "the session bus did not start";
        return;
    }
    // libatspi in this process and the program find the accessibility bus through it.
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_.c_str(), 1);
    accessibilityBus_ = spawnChild(kAccessibilityLauncher, {"--launch-immediately"},
                                   {{"XDG_RUNTIME_DIR", folder_.path()}});
    // With --print-reply dbus-send waits for the answer, so its exit status tells whether the
    // property was set.
    const std::vector<std::string> enable{
        "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
        "variant:boolean:true"};
    // The launcher may not answer right after its start, so the call is repeated: 100 tries with
    // pauses of 50 ms, at least 5 seconds in all.
    for (int tries = 0; tries < 100; ++tries) {
        Child send = spawnChild("/usr/bin/dbus-send", enable, {}, true);
        if (waitFor(send) == 0)
            return;
        usleep(50000);
    }
    error_ = "the accessibility bus did not start";
}

AccessibilityBus::~AccessibilityBus()
{
    // The launcher ends the accessibility bus it started; the registry ends with the session bus.
    endChild(accessibilityBus_);
    endChild(bus_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
