// The program in a process of its own, driven by form_runner: how it ends.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "child_process.h"

namespace {

const std::map<std::string, std::string> kOffscreen{{"QT_QPA_PLATFORM", "offscreen"}};

std::vector<std::string> linesOf(Child& child)
{
    std::vector<std::string> lines;
    for (std::string line = nextLine(child); !line.empty(); line = nextLine(child))
        lines.push_back(line);
    return lines;
}

TEST(ProgramEnd, AWrongLibraryVersionIsShownWithoutBlockingTheWindowThenEndsWithCodeZero)
{
    auto environment = kOffscreen;
    environment["LD_LIBRARY_PATH"] = WRONG_VERSION_LIBRARY_DIR;
    // A second "Ton ein" while the first box shows: the window takes it and shows a second
    // box; dismissing the first, under the second, ends the program all the same.
    Child child = spawnChild(FORM_RUNNER,
                             {"click:Button1", "wait:300", "boxes", "click:Button1", "wait:300",
                              "boxes", "dismiss", "wait:2000"},
                             environment);
    const std::vector<std::string> box = {"box Falsche Version der BASS.dll geladen!|no owner|error icon"};
    const std::vector<std::string> expected{"boxes 1", box[0], "boxes 2", box[0], box[0]};
    EXPECT_EQ(linesOf(child), expected);
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProgramEnd, ClosingTheWindowEndsWithCodeZeroAlsoWhileATonePlays)
{
    const std::vector<std::vector<std::string>> scripts{
        {"wait:100", "click:BitBtn1", "wait:2000"},
        {"click:Button1", "wait:500", "click:BitBtn1", "wait:2000"},
        {"click:Button1", "wait:500", "close", "wait:2000"},
    };
    for (const auto& script : scripts) {
        Child child = spawnChild(FORM_RUNNER, script, kOffscreen);
        EXPECT_EQ(linesOf(child), std::vector<std::string>{}) << script[1];
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << script[1];
        EXPECT_EQ(WEXITSTATUS(status), 0) << script[1];
    }
}

} // namespace
