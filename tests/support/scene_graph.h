// What Weston's scene graph (weston-debug scene-graph) tells of a top-level window.
#pragma once

#include <string>

// The app id of the top-level window whose title begins with `title`: the id that follows
// "' of " after the title on the window's line, up to the first character that no app id holds. Weston 10 and 14 write a comma after
// it, Weston 16 a quote. Empty where there is no such window or it has no id.
std::string appIdOfWindow(const std::string& scene, const std::string& title);
