// nfgen as a person uses it: the built program (or the one that NFGEN_PROGRAM names, such as an
// installed one) in a private X session with a window manager, clicked and typed at through
// real X input events, its sound recorded from the private sound server's null sink.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accessibility.h"
#include "accessibility_bus.h"
#include "alignment.h"
#include "child_process.h"
#include "desktop_program.h"
#include "monitor_recorder.h"
#include "session_suite.h"
#include "offline_tone.h"
#include "recording_analysis.h"
#include "x_session.h"

namespace {

constexpr size_t kSecond = kSlotsPerSecond;

// Where the controls' middles are in the window's client area.
constexpr Point kTonEin{60, 268};
constexpr Point kTonAus{172, 268};
constexpr Point kClose{284, 268};
constexpr Point kMinusTen{268, 68};
constexpr Point kPlusTen{308, 68};
constexpr Point kMinusFive{268, 148};
constexpr Point kPlusFive{308, 148};
constexpr Point kFrequencyField{156, 66};
constexpr Point kSweepStartField{76, 210};
constexpr Point kSweepStopField{188, 210};
constexpr Point kStartRepeat{277, 212};
// The status line, which grows to the right with its red text.
constexpr Area kStatusLine{32, 98, 240, 16};

std::string program()
{
    return programUnderTest(PROGRAM);
}

std::string artifact(const std::string& name)
{
    return ::artifact(ARTIFACTS, name);
}

// The program as `cmake --install` puts it into `prefix`, or the one NFGEN_PROGRAM names, which
// is already installed.
std::string installedProgram(const std::filesystem::path& prefix)
{
    if (std::getenv("NFGEN_PROGRAM") != nullptr)
        return program();
    outputOf(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix.string()});
    return (prefix / "bin" / "nfgen").string();
}

enum class Closing { CloseButton, WindowManager };

using Actions = std::function<void(const std::string& window)>;
using Comparison = std::function<std::vector<Alignment>(const std::vector<int16_t>& recorded)>;

class X11 : public SessionSuite<XSession> {
protected:

    // Records the sink while the program starts, `actions` run on its window and the program is
    // closed; expects exit code 0. Records again if the server disturbed the recording.
    static Take run(const Actions& actions, const Comparison& compare = {},
                    Closing closing = Closing::CloseButton)
    {
        return withRetriesForServerDisturbance([&] {
            MonitorRecorder recorder;
            EXPECT_EQ(recorder.error(), "");
            Child nfgen = spawnChild(program(), {}, {{"QT_QPA_PLATFORM", "xcb"}});
            const std::string window = XSession::awaitWindow("Vers.3.2");
            EXPECT_NE(window, "") << "the window did not appear";
            // What the program played until it was closed.
            size_t beforeClose = 0;
            if (!window.empty()) {
                actions(window);
                beforeClose = recorder.slotsSoFar();
                if (closing == Closing::CloseButton)
                    XSession::click(window, kClose);
                else
                    XSession::press("alt+F4");
            }
            const int status = waitFor(nfgen);
            EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            wait(300);
            Take take{recorder.stop(), {}};
            if (compare)
                take.alignments = compare(untilClosed(take.recorded, beforeClose));
            return take;
        });
    }
};

TEST_F(X11, TonEinPlaysTheDefaultToneAndTonAusSilencesIt)
{
    const Take take = run(
        [](const std::string& window) {
            // The window as it opens, before a click: README's picture.
            wait(500);
            XSession::takePicture(window, artifact("screenshot.png"));
            XSession::click(window, kTonEin);
            wait(1500);
            XSession::click(window, kTonAus);
            wait(700);
        },
        [](const std::vector<int16_t>& recorded) {
            return std::vector{alignRecording(recorded, offlineTone(kDefaultTone, 4 * kSecond))};
        });
    // Equal to the generator slot by slot: both channels, the right one a phase step ahead.
    expectClean(take.alignments.front(), kSecond);
    expectPeaks(take.recorded, 16383);
    EXPECT_LT(endOfSoundOf(take.recorded) + kSecond / 2, take.recorded.size())
        << "the tone went on after \"Ton aus\"";
}

struct Step {
    const char* name;
    Point button;
    SineTone after;
};

void PrintTo(const Step& s, std::ostream* os)
{
    *os << s.name;
}

class StepWhilePlaying : public X11, public testing::WithParamInterface<Step> {};

TEST_P(StepWhilePlaying, ChangesTheToneAtOneSlotWithoutAPhaseJump)
{
    const Step& step = GetParam();
    const Take take = run(
        [&step](const std::string& window) {
            XSession::click(window, kTonEin);
            wait(1000);
            XSession::click(window, step.button);
            wait(1000);
        },
        [&step](const std::vector<int16_t>& recorded) {
            return alignAcrossAStep(recorded, kDefaultTone, step.after).alignments;
        });
    expectStepped(take, kDefaultTone, step.after);
}

INSTANTIATE_TEST_SUITE_P(
    X11, StepWhilePlaying,
    testing::Values(Step{"PlusTen", kPlusTen, {1010.0, 16383.5}},
                    Step{"MinusTen", kMinusTen, {990.0, 16383.5}},
                    // 55 % of 32767: the peaks rise from 16383 to 18021.
                    Step{"PlusFive", kPlusFive, {1000.0, 55 * 32767 / 100.0}},
                    Step{"MinusFive", kMinusFive, {1000.0, 45 * 32767 / 100.0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(X11, AFrequencyOfZeroShowsTheStatusLineAndPlaysNothing)
{
    size_t redBefore = 0;
    size_t redAfter = 0;
    const Take take = run([&](const std::string& window) {
        redBefore = XSession::pixelsOf(window, kStatusLine, "#FF0000");
        XSession::typeInto(window, kFrequencyField, "0");
        XSession::click(window, kTonEin);
        wait(700);
        redAfter = XSession::pixelsOf(window, kStatusLine, "#FF0000");
    });
    EXPECT_EQ(redBefore, 0u);
    EXPECT_GT(redAfter, 20u) << "no red text in the status line";
    EXPECT_TRUE(silent(take.recorded));
}

TEST_F(X11, ASweepFrom300To400HzRisesBy40HzASecondAndEndsInSilence)
{
    const Take take = run(
        [](const std::string& window) {
            XSession::typeInto(window, kSweepStartField, "300");
            XSession::typeInto(window, kSweepStopField, "400");
            XSession::click(window, kStartRepeat);
            // 100 steps of 25 ms, then silence.
            wait(3500);
        },
        [](const std::vector<int16_t>& recorded) {
            return std::vector{sweepContinuityOf(recorded)};
        },
        Closing::WindowManager);
    expectClean(take.alignments.front(), kSecond * 2);
    expectSweep(take.recorded, 300.0, 400.0);
    EXPECT_LT(endOfSoundOf(take.recorded) + kSecond / 2, take.recorded.size())
        << "the sweep did not close the output at its end";
}

// A library of another version: its box on X, dismissed from the keyboard, ends the program with
// code 0, with Qt's xcb platform going down in order.
TEST_F(X11, TheWrongLibraryVersionsBoxEndsTheProgramWithCodeZero)
{
    Child nfgen = spawnChild(
        program(), {},
        {{"QT_QPA_PLATFORM", "xcb"}, {"LD_LIBRARY_PATH", WRONG_VERSION_LIBRARY_DIR}}, true);
    const std::string window = XSession::awaitWindow("Vers.3.2");
    ASSERT_NE(window, "") << "the window did not appear";
    XSession::click(window, kTonEin);
    EXPECT_NE(XSession::awaitWindow("Fehler"), "") << "no box";
    // The box has the focus, and Enter presses its OK.
    XSession::press("Return");
    const int status = waitFor(nfgen);
    const std::string said = restOfOutput(nfgen);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
}

// The sizes of the icons in a window's _NET_WM_ICON, as xprop heads their pictures: "16 x 16".
std::vector<std::string> iconSizesOf(const std::string& window)
{
    // Without -len xprop shows only the first part of a long property.
    const std::string icons =
        outputOf("/usr/bin/xprop", {"-len", "16777216", "-id", window, "_NET_WM_ICON"});
    std::vector<std::string> sizes;
    const std::string head = "Icon (";
    for (size_t at = icons.find(head); at != std::string::npos; at = icons.find(head, at + 1)) {
        const size_t start = at + head.size();
        sizes.push_back(icons.substr(start, icons.find(')', start) - start));
    }
    return sizes;
}

// As a screen reader reads the window out: each field by the label beside it.
TEST_F(X11, AScreenReaderTellsTheFourFieldsApartByTheirLabels)
{
    const AccessibilityBus bus;
    ASSERT_EQ(bus.error(), "");
    std::vector<std::string> names;
    run([&names](const std::string&) {
        AccessibleWindow window("nfgen", "Vers.3.2", 10);
        ASSERT_TRUE(window.found()) << "no window through AT-SPI";
        names = window.fieldNames();
    });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Amplitude", "Frequenz", "Start", "Stopp"}));
}

TEST_F(X11, TheInstalledWindowShowsTheApplicationsIcon)
{
    const std::filesystem::path prefix = artifact("installed");
    const std::string nfgen = installedProgram(prefix);
    const std::filesystem::path share = std::filesystem::path(nfgen).parent_path() / ".." / "share";
    Child child = spawnChild(nfgen, {}, {{"QT_QPA_PLATFORM", "xcb"},
                                         {"XDG_DATA_DIRS", share.string() + ":/usr/share"}});
    const std::string window = XSession::awaitWindow("Vers.3.2");
    if (window.empty()) {
        ADD_FAILURE() << "the window did not appear";
        endChild(child);
        return;
    }
    // Our icon in each size that a task bar or a window switcher uses, once: also with the
    // icons installed in /usr/share as well as in the prefix, and with the icon cache that
    // Debian's trigger then writes there. The window manager puts one of its own, of 48 pixels
    // only, on a window that has none.
    const std::vector<std::string> expected{"16 x 16", "22 x 22", "24 x 24", "32 x 32",
                                            "48 x 48", "64 x 64", "128 x 128", "256 x 256"};
    std::vector<std::string> sizes;
    for (int tries = 0; tries < 50 && sizes != expected; ++tries, usleep(100000))
        sizes = iconSizesOf(window);
    EXPECT_EQ(sizes, expected);
    XSession::click(window, kClose);
    EXPECT_EQ(waitFor(child), 0);
}

} // namespace
