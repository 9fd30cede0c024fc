// nfgen's window through SDL's ALSA driver, the sound system of a desktop without a sound
// server: alsa-lib's own plugins take what reached ALSA's default device, with no card, and
// write every sample into a file (an ALSA configuration that only this test's program reads,
// through its HOME). ALSA's null device keeps no real time: the callback runs as fast as it
// fills, so a tenth of a second holds tens of seconds of sound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "offline_tone.h"
#include "recording_analysis.h"
#include "recording_file.h"
#include "scratch_folder.h"

namespace {

constexpr SineTone kStepped{1010.0, 16383.5};

TEST(Alsa, TonEinPlaysTheToneAndPlusTenStepsItAtOneSlotUntilTonAusEndsTheSamples)
{
    const ScratchFolder home("alsa");
    ASSERT_EQ(home.error(), "");
    const std::string played = home / "played.raw";
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n"
                                                "    type file\n"
                                                "    slave.pcm \"null\"\n"
                                                "    file \"" << played << "\"\n"
                                                "    format \"raw\"\n"
                                                "}\n";
    // No sound server within reach: SDL's ALSA driver, ALSA's default device from that file.
    Child child = spawnChild(FORM_RUNNER,
                             {"click:Button1", "wait:100", "click:Button4", "wait:100",
                              "click:Button2", "mark:stopped", "wait:200", "close"},
                             {{"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "alsa"},
                              {"HOME", home.path()}, {"PULSE_SERVER", ""},
                              {"PIPEWIRE_REMOTE", ""}, {"XDG_RUNTIME_DIR", home.path()}});
    ASSERT_EQ(nextLine(child), "stopped");
    const auto stoppedAt = std::filesystem::file_size(played);
    const std::vector<std::string> lines = linesOf(child);
    const int status = waitFor(child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"edit1 1010", "output closed"}));
    EXPECT_EQ(std::filesystem::file_size(played), stoppedAt) << "samples after \"Ton aus\"";

    // Silence while the device opened, then the tone from phase 0 (its first slot is 0), then
    // the stepped tone from one slot on, then only the silence of the pause before the close.
    const std::vector<int16_t> recorded = slotsOfFile(played);
    const size_t start = firstSoundOf(recorded) - 1, end = endOfSoundOf(recorded);
    ASSERT_GT(end, start + kSlotsPerSecond) << "less than half a second of sound";
    const std::vector<int16_t> sound(recorded.begin() + static_cast<long>(start),
                                     recorded.begin() + static_cast<long>(end));
    const Step step = stepOf(sound, kDefaultTone, kStepped);
    ASSERT_LT(step.differs, sound.size()) << "the step never reached the samples";
    ASSERT_GT(step.differs, kSlotsPerSecond / 2) << "the step came too soon to tell";
    EXPECT_NE(step.change, 0u) << "from slot " << step.differs << " on the samples are no 1010 Hz "
                               << "sine going on from the phase that the 1000 Hz tone had reached";
}

} // namespace
