// nfgen's window through PulseAudio 16, the sound server of Debian's desktops other than GNOME:
// a private daemon with a null sink and no PipeWire within reach (the CTest fixture's), its
// sink recorded through PulseAudio itself.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "alignment.h"
#include "child_process.h"
#include "offline_tone.h"
#include "monitor_recorder.h"
#include "recording_analysis.h"
#include "scratch_folder.h"
#include "sine_fit.h"
#include "sink_inputs.h"
#include "tone_fit.h"

namespace {

constexpr SineTone kStepped{1010.0, 16383.5};
// A PulseAudio daemon's monitor misses a stream's first 510 slots (in 34 of 34 comparisons),
// and after an underrun the daemon drops part of what came late.
constexpr ServerTraits kPulseAudio{510, true};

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

    const ScratchFolder folder("pulseaudio");
    ASSERT_EQ(folder.error(), "");
    const std::string stepped = folder / "stepped";
    const std::string played = folder / "played";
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
        // What the program played until it was closed.
        const size_t beforeClose = recorder.slotsSoFar();
        std::ofstream(played).put('\n');
        lines = linesOf(child, {.skipping = "span "});
        status = waitFor(child);
        return alignAcrossAStep(untilClosed(recorder.stop(), beforeClose), kDefaultTone, kStepped,
                                kPulseAudio);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"edit1 1010", "output open"}));
    expectStepped(take, kDefaultTone, kStepped);
    // What the sound settings show beside the stream's volume.
    EXPECT_EQ(stream["application.name"], "form_runner");
    EXPECT_EQ(stream["application.id"], NFGEN_APP_ID);
    EXPECT_EQ(stream["application.icon_name"], NFGEN_APP_ID);
}

// A sink of its own that runs at 48000 Hz in floats, the default while it lives.
class Sink48000 {
public:
    static constexpr const char* kName = "nfgen_null48";
    Sink48000()
    {
        previous_ = outputOf("/usr/bin/pactl", {"get-default-sink"});
        previous_.erase(previous_.find_last_not_of('\n') + 1);
        module_ = outputOf("/usr/bin/pactl",
                           {"load-module", "module-null-sink", std::string("sink_name=") + kName,
                            "rate=48000", "format=float32le", "channels=2"});
        outputOf("/usr/bin/pactl", {"set-default-sink", kName});
        setenv("NFGEN_TEST_SINK", kName, 1);
    }
    ~Sink48000()
    {
        setenv("NFGEN_TEST_SINK", previous_.c_str(), 1);
        outputOf("/usr/bin/pactl", {"set-default-sink", previous_});
        outputOf("/usr/bin/pactl", {"unload-module", module_});
    }

private:
    std::string previous_;
    std::string module_;
};

// On a sink at another rate the library converts the tone itself, and the server's resampler
// (speex-float-1), which takes 8 dB off 20000 Hz, has nothing to do.
TEST(PulseAudio, TheTopOfTheRangeReachesA48000HzSinkAtItsLevel)
{
    constexpr double kRate = 48000, kFrequency = 20000, kLevel = 16383.5;
    const Sink48000 sink;
    const ScratchFolder folder("pulseaudio");
    ASSERT_EQ(folder.error(), "");
    const std::string played = folder / "played";
    MonitorRecorder recorder(static_cast<uint32_t>(kRate), 2048, MonitorRecorder::Samples::Float);
    ASSERT_EQ(recorder.error(), "");
    Child child = spawnChild(FORM_RUNNER,
                             {"type:Edit1=20000", "click:Button1", "await:" + played, "close"},
                             {{"QT_QPA_PLATFORM", "offscreen"}});
    // The null sink keeps no real time: by its own clock, 1.5 s of the tone.
    const auto slots = static_cast<size_t>(3 * kRate);
    for (int tries = 0; tries < 1000 && recorder.soundSlotsSoFar() < slots; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ofstream(played).put('\n');
    linesOf(child, {.skipping = "span "});
    waitFor(child);
    const std::vector<float> recorded = recorder.stopFloats();
    const std::vector<double> left = channelOf(recorded, 0);
    const size_t start = firstSoundOf(left);
    const size_t begin = start + static_cast<size_t>(kRate / 4);
    const size_t end = begin + static_cast<size_t>(kRate);
    ASSERT_LE(end, left.size()) << "too little of the tone reached the sink";
    const ToneFit fit = fitTone(left, begin, end, kFrequency, SampleRate - kFrequency, kRate);
    EXPECT_NEAR(20 * std::log10(fit.level / kLevel), 0.0, 0.1);
    EXPECT_GE(fit.sinad, 90.0);
    EXPECT_LE(fit.mirror, -90.0);
}

} // namespace
