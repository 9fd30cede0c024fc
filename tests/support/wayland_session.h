// A private Wayland session: Weston's headless backend with its pixman renderer, on a socket
// in a runtime folder of its own, with a session bus and the accessibility bus on it. Programs
// reach it through environment(); they are driven through AT-SPI (accessibility.h), and the
// compositor takes the pictures.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "accessibility_bus.h"
#include "child_process.h"
#include "desktop_program.h"
#include "scratch_folder.h"

class WaylandSession {
public:
    // Starts the compositor and the buses and points this process's session bus at them; check
    // error(), which names the package that is missing, if one is.
    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    const std::string& error() const { return error_; }

    // What a Qt program needs to run as a native client of this session.
    std::map<std::string, std::string> environment() const;
    // The compositor's description of its scene: every surface with its role, title and app id.
    std::string sceneGraph() const;
    // The compositor's picture of the window titled `title`, frame included, as a PNG at `path`,
    // placed where `scene` (a sceneGraph()) shows it; false if there is none.
    bool takePicture(const std::string& scene, const std::string& title,
                     const std::string& path) const;

private:
    // What the compositor's own tools need to reach it.
    std::map<std::string, std::string> ownSocket() const;

    ScratchFolder folder_; // the session's runtime folder, removed after the compositor ended
    std::string display_;
    Child compositor_;
    std::unique_ptr<AccessibilityBus> accessibility_;
    std::string error_;
};
