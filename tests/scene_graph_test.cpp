// The app id read from Weston's scene graph, as each Weston that Debian ships writes it.
#include <gtest/gtest.h>

#include "scene_graph.h"

namespace {

const std::string kTitle = " Vers.3.2      © 2026 die nfgen-Entwickler";

// A view's line, as Weston 10 (Debian 12) and 14 (Debian 13) write it, and as 16 (unstable).
std::string weston10(const std::string& of)
{
    return "\tView 0 (role xdg_toplevel, PID 15541, surface ID 7, top-level window '" + kTitle +
           "'" + of + ", 0x55e4b34fcfd0):\n\t\tposition: (0, 0) -> (472, 368)\n";
}

std::string weston16(const std::string& of)
{
    return "\tView 3-1-1 (role xdg_toplevel, PID 121, 'top-level window '" + kTitle + "'" + of +
           "'):\n\t\tposition: (0, 0) -> (472, 368)\n";
}

TEST(SceneGraph, TheWindowsAppIdWhicheverWayWestonWritesIt)
{
    struct Case {
        const char* what;
        std::string scene;
        std::string id;
    };
    const std::string id = "io.github.nfgen.nfgen";
    for (const Case& c : {
             Case{"Weston 10 and 14", weston10(" of " + id), id},
             Case{"Weston 16", weston16(" of " + id), id},
             Case{"a longer id, Weston 10", weston10(" of " + id + "-beta"), id + "-beta"},
             Case{"a longer id, Weston 16", weston16(" of " + id + "_2"), id + "_2"},
             Case{"another id, Weston 16", weston16(" of io.github.other"), "io.github.other"},
             Case{"no id, Weston 10", weston10(""), ""},
             Case{"no id, Weston 16", weston16(""), ""},
             Case{"no window", "\tView 0 (role xdg_popup, PID 1, surface ID 3):\n", ""},
             Case{"no id on the window's line",
                  "top-level window '" + kTitle + "', 0x1):\n\tView 1 ('x' of io.github.other'):\n",
                  ""},
         }) {
        EXPECT_EQ(appIdOfWindow(c.scene, kTitle), c.id) << c.what << ":\n" << c.scene;
    }
}

// The window by how its title begins, and by its own line alone.
TEST(SceneGraph, OnlyTheWindowWithTheTitleCounts)
{
    const std::string scene = "top-level window 'Other' of io.github.other, 0x1):\n" +
                              weston16(" of io.github.nfgen.nfgen");
    EXPECT_EQ(appIdOfWindow(scene, kTitle), "io.github.nfgen.nfgen");
    EXPECT_EQ(appIdOfWindow(scene, "Other"), "io.github.other");
    EXPECT_EQ(appIdOfWindow(scene, " Vers.3.2"), "io.github.nfgen.nfgen");
    EXPECT_EQ(appIdOfWindow(scene, " Vers.3.3"), "");
}

} // namespace
