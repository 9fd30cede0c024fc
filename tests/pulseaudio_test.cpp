// nfgen's window through PulseAudio 16, the sound server of Debian's desktops other than GNOME:
// a private daemon with a null sink and no PipeWire within reach (the CTest fixture's), its
// sink recorded through PulseAudio itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "alignment.h"
#include "child_process.h"
#include "offline_tone.h"
#include "monitor_recorder.h"
#include "recording_analysis.h"
#include "sink_inputs.h"

namespace {

constexpr SineTone kDefaultTone{1000.0, 16383.5};
constexpr SineTone kStepped{1010.0, 16383.5};

// Lets `slots` of the tone reach the sink, by its own clock; false if they never do.
bool awaitSound(const MonitorRecorder& recorder, size_t slots)
{
    for (int tries = 0; tries < 1000 && recorder.soundSlotsSoFar() < slots; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return recorder.soundSlotsSoFar() >= slots;
}

TEST(PulseAudio, TonEinPlaysTheDefaultToneAndPlusTenStepsItAtOneSlot)
{
    // pipewire-pulse would call itself "PulseAudio (on PipeWire ...)".
    const std::string server = outputOf("/usr/bin/pactl", {"info"});
    ASSERT_NE(server.find("Server Name: pulseaudio\n"), std::string::npos) << server;

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("nfgen-pulseaudio-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string stepped = (folder / "stepped").string();
    const std::string played = (folder / "played").string();
    std::vector<std::string> lines;
    int status = 0;
    StreamProperties stream;
    const Take take = withRetriesForServerDisturbance([&] {
        std::filesystem::remove(stepped);
        std::filesystem::remove(played);
        MonitorRecorder recorder;
        EXPECT_EQ(recorder.error(), "");
        // The steps wait for the sink: 1.5 s of the tone before the step, as much after it.
        Child child = spawnChild(FORM_RUNNER,
                                 {"click:Button1", "await:" + stepped, "click:Button4",
                                  "await:" + played, "close"},
                                 {{"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_TRUE(awaitSound(recorder, 3 * kSlotsPerSecond / 2)) << "the tone did not play";
        stream = listedStream("Sinuston");
        std::ofstream(stepped).put('\n');
        EXPECT_TRUE(awaitSound(recorder, 3 * kSlotsPerSecond));
        std::ofstream(played).put('\n');
        lines = linesOf(child, {.skipping = "span "});
        status = waitFor(child);
        return alignAcrossAStep(recorder.stop(), kDefaultTone, kStepped);
    });
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"edit1 1010", "output open"}));
    expectStepped(take, kDefaultTone, kStepped);
    // What the sound settings show beside the stream's volume.
    EXPECT_EQ(stream["application.name"], "form_runner");
    EXPECT_EQ(stream["application.id"], NFGEN_APP_ID);
    EXPECT_EQ(stream["application.icon_name"], NFGEN_APP_ID);
}

} // namespace
