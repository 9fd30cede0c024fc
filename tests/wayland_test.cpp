// nfgen on Wayland as a person with assistive technology uses it: the built program (or the one
// that NFGEN_PROGRAM names) as a native client of a private Weston, its buttons pressed through
// AT-SPI, its sound recorded from the private sound server's null sink.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "accessibility.h"
#include "alignment.h"
#include "child_process.h"
#include "desktop_program.h"
#include "monitor_recorder.h"
#include "session_suite.h"
#include "offline_tone.h"
#include "recording_analysis.h"
#include "scene_graph.h"
#include "wayland_session.h"

namespace {

constexpr size_t kSecond = kSlotsPerSecond;
const std::string kCaption = " Vers.3.2";

std::string program()
{
    return programUnderTest(PROGRAM);
}

std::string artifact(const std::string& name)
{
    return ::artifact(ARTIFACTS, name);
}

using Actions = std::function<void(AccessibleWindow& window)>;
using Comparison = std::function<std::vector<Alignment>(const std::vector<int16_t>& recorded)>;

class Wayland : public SessionSuite<WaylandSession> {
protected:

    // Records the sink while the program starts, `actions` run on its window and "Close" is
    // pressed; expects exit code 0. Records again if the server disturbed the recording.
    static Take run(const Actions& actions, const Comparison& compare)
    {
        return withRetriesForServerDisturbance([&] {
            MonitorRecorder recorder;
            EXPECT_EQ(recorder.error(), "");
            Child nfgen = spawnChild(program(), {}, session_->environment(), true);
            AccessibleWindow window("nfgen", kCaption, 10);
            if (!window.found()) {
                endChild(nfgen);
                ADD_FAILURE() << whyNoWindow(nfgen);
                return Take{recorder.stop(), {}};
            }
            actions(window);
            // What the program played until it was closed.
            const size_t beforeClose = recorder.slotsSoFar();
            EXPECT_TRUE(window.press("Close"));
            const std::string said = restOfOutput(nfgen);
            const int status = waitFor(nfgen);
            EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << said;
            EXPECT_EQ(WEXITSTATUS(status), 0) << said;
            wait(300);
            Take take{recorder.stop(), {}};
            take.alignments = compare(untilClosed(take.recorded, beforeClose));
            return take;
        });
    }

private:
    // What the program said before it ended without a window.
    static std::string whyNoWindow(const Child& nfgen)
    {
        const std::string said = restOfOutput(nfgen);
        if (said.find("Qt platform plugin \"wayland\"") != std::string::npos)
            return "Qt's wayland plugin is missing: install Debian's package qt6-wayland\n" + said;
        return "the window did not appear on Wayland\n" + said;
    }
};

TEST_F(Wayland, TheWindowCarriesTheDesktopEntrysIdAndTonEinPlaysTheDefaultTone)
{
    std::string scene;
    bool pictured = false;
    std::vector<std::string> names;
    const Take take = run(
        [&](AccessibleWindow& window) {
            // The window as it opens, before a press.
            wait(1500);
            scene = session_->sceneGraph();
            pictured = session_->takePicture(scene, kCaption, artifact("wayland.png"));
            names = window.fieldNames();
            EXPECT_TRUE(window.press("Ton ein"));
            wait(1500);
        },
        [](const std::vector<int16_t>& recorded) {
            return std::vector{alignRecording(recorded, offlineTone(kDefaultTone, 4 * kSecond))};
        });
    // The compositor matches the window to its desktop entry and icon by this id.
    EXPECT_NE(scene.find("top-level window '" + kCaption), std::string::npos) << scene;
    EXPECT_EQ(appIdOfWindow(scene, kCaption), NFGEN_APP_ID) << scene;
    EXPECT_TRUE(pictured) << "no picture of the window";
    // A screen reader tells the fields apart by the labels beside them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Amplitude", "Frequenz", "Start", "Stopp"}));
    expectClean(take.alignments.front(), kSecond);
    expectPeaks(take.recorded, 16383);
}

TEST_F(Wayland, PlusTenMovesThePlayingToneAtOneSlotWithoutAPhaseJump)
{
    constexpr SineTone kStepped{1010.0, 16383.5};
    std::string shown;
    const Take take = run(
        [&shown](AccessibleWindow& window) {
            EXPECT_TRUE(window.press("Ton ein"));
            wait(1000);
            // Qt's press action clicks the button a moment later, as it shows it pressed.
            EXPECT_TRUE(window.press("+10"));
            wait(1000);
            shown = window.textOf("Frequenz");
        },
        [](const std::vector<int16_t>& recorded) {
            return alignAcrossAStep(recorded, kDefaultTone, kStepped).alignments;
        });
    EXPECT_EQ(shown, "1010");
    expectStepped(take, kDefaultTone, kStepped);
}

// A library of another version: its box on Wayland, dismissed as a screen reader does, ends the
// program with code 0, with Qt's wayland platform going down in order.
TEST_F(Wayland, TheWrongLibraryVersionsBoxEndsTheProgramWithCodeZero)
{
    auto environment = session_->environment();
    environment["LD_LIBRARY_PATH"] = WRONG_VERSION_LIBRARY_DIR;
    Child nfgen = spawnChild(program(), {}, environment, true);
    {
        AccessibleWindow window("nfgen", kCaption, 10);
        ASSERT_TRUE(window.found()) << "the window did not appear on Wayland";
        EXPECT_TRUE(window.press("Ton ein"));
        AccessibleWindow box("nfgen", "Fehler", 10);
        ASSERT_TRUE(box.found()) << "no box";
        EXPECT_TRUE(box.press("OK"));
    }
    const int status = waitFor(nfgen);
    const std::string said = restOfOutput(nfgen);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
}

} // namespace
