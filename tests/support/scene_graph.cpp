/*
 * Finds a window's app id by plain text search within one line of the scene.
 */
#include "scene_graph.h"

#include <cctype>

std::string appIdOfWindow(const std::string& scene, const std::string& title)
{
    const size_t window = scene.find("top-level window '" + title);
    const size_t of = scene.find("' of ", window);
    // Without the newline check, a window lacking an id would get a later line's; on an
    // unterminated last line npos lets any match pass.
    if (window == std::string::npos || of == std::string::npos || of > scene.find('\n', window))
        return "";
    // An app id is a reverse-DNS name: letters, digits, dots, hyphens and underscores.
    const size_t first = of + 5;
    size_t end = first;
    while (end < scene.size() && (std::isalnum(static_cast<unsigned char>(scene[end])) ||
                                  scene[end] == '.' || scene[end] == '-' || scene[end] == '_'))
        ++end;
    return scene.substr(first, end - first);
}
