// The program in a process of its own, driven by form_runner: how it ends.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "child_process.h"

namespace {

const std::map<std::string, std::string> kOffscreen{{"QT_QPA_PLATFORM", "offscreen"}};

// "span" is a time, for the measuring script.
const LineFilter kWithoutSpans{.skipping = "span "};

TEST(ProgramEnd, AWrongLibraryVersionIsShownWithoutBlockingTheWindowThenEndsWithCodeZero)
{
    auto environment = kOffscreen;
    environment["LD_LIBRARY_PATH"] = WRONG_VERSION_LIBRARY_DIR;
    // A second "Ton ein" while the first box shows: the window takes it and shows a second
    // box; dismissing the first, under the second, ends the program all the same, and nothing
    // of either command runs after its box: the output was never opened.
    Child child = spawnChild(FORM_RUNNER,
                             {"click:Button1", "wait:300", "boxes", "click:Button1", "wait:300",
                              "boxes", "dismiss", "wait:2000"},
                             environment);
    const std::string box = "box Falsche Version der BASS.dll geladen!|Fehler|no owner|error icon";
    const std::vector<std::string> expected{"boxes 1", box, "boxes 2", box, box,
                                            "edit1", "output closed"};
    EXPECT_EQ(linesOf(child, kWithoutSpans), expected);
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct Ending {
    std::vector<std::string> script;
    std::vector<std::string> lines;
};

// The quit request, not Qt's end on its last window: the program ends only once the main
// loop reads it, with exit code 0, and leaves the output as it was.
TEST(ProgramEnd, ClosingTheWindowEndsWithCodeZeroOnceTheMainLoopReadsTheRequest)
{
    const std::vector<Ending> endings{
        {{"wait:100", "click:BitBtn1", "wait:2000"}, {"edit1", "output closed"}},
        {{"click:Button1", "wait:500", "click:BitBtn1", "wait:2000"}, {"edit1", "output open"}},
        {{"click:Button1", "wait:500", "close", "wait:2000"}, {"edit1", "output open"}},
        // During a sweep every later pause ends at once; the sweep's last steps show each
        // value and close the output before the program ends.
        {{"type:Edit4=400", "click:Button7", "wait:500", "close", "wait:5000"},
         {"edit1 301-400", "output closed"}},
        {{"type:Edit4=400", "click:Button7", "wait:500", "alt+c", "wait:5000"},
         {"edit1 301-400", "output closed"}},
        // A box open in a pause stays open after the close, until it is dismissed. (Edit2, which
        // the sweep never writes, so that the bad text is still there for "+5".)
        {{"type:Edit4=400", "click:Button7", "wait:300", "type:Edit2=abc", "click:Button5",
          "wait:200", "close", "wait:200", "boxes", "dismiss", "wait:5000"},
         {"boxes 1", "box 'abc' is not a valid integer value.|form_runner|owned|error icon",
          "edit1 301-400", "output closed"}},
    };
    for (const Ending& ending : endings) {
        std::string name;
        for (const std::string& step : ending.script)
            name += step + " ";
        Child child = spawnChild(FORM_RUNNER, ending.script, kOffscreen);
        const std::vector<std::string> lines = linesOf(child, kWithoutSpans);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name;
        EXPECT_EQ(lines, ending.lines) << name;
    }
}

TEST(ProgramStart, QtSeesNoneOfTheCommandLine)
{
    // Qt would take "-platform" and fail to find that platform, and mirror the window for
    // "-reverse".
    Child child = spawnChild(FORM_RUNNER, {"arguments", "-platform", "none-such", "-reverse"},
                             kOffscreen);
    const std::vector<std::string> expected{"arguments 1 left-to-right", "unknown step -platform",
                                            "unknown step none-such", "unknown step -reverse",
                                            "script ended", "edit1", "output closed"};
    EXPECT_EQ(linesOf(child, kWithoutSpans), expected);
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 99);
}

TEST(ProgramStart, ALibraryThatLacksAFunctionStopsTheProgramAtLoad)
{
    auto environment = kOffscreen;
    environment["LD_LIBRARY_PATH"] = INCOMPLETE_LIBRARY_DIR;
    // Bound lazily, the program would start and run until the first "Ton ein".
    Child child = spawnChild(PROGRAM, {}, environment);
    EXPECT_EQ(linesOf(child, kWithoutSpans), std::vector<std::string>{});
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 127) << "the dynamic loader's code for a missing symbol";
}

} // namespace
