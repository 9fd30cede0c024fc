// nfgen's window through SDL's ALSA driver, the sound system of a desktop without a sound
// server: alsa-lib's own plugins take what reached ALSA's default device, with no card, and
// write every sample into a file (an ALSA configuration that only this test's program reads,
// through its HOME). ALSA's null device keeps no real time: the callback runs as fast as it
// fills, so a tenth of a second holds tens of seconds of sound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "child_process.h"
#include "offline_tone.h"
#include "recording_analysis.h"

namespace {

constexpr SineTone kDefaultTone{1000.0, 16383.5};
constexpr SineTone kStepped{1010.0, 16383.5};

class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("nfgen-alsa-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<int16_t> slotsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> slots(bytes.size() / 2);
    std::memcpy(slots.data(), bytes.data(), slots.size() * 2);
    return slots;
}

TEST(Alsa, TonEinPlaysTheToneAndPlusTenStepsItAtOneSlotUntilTonAusEndsTheSamples)
{
    const ScratchFolder home;
    const std::filesystem::path played = home.path() / "played.raw";
    std::ofstream(home.path() / ".asoundrc") << "pcm.!default {\n"
                                                "    type file\n"
                                                "    slave.pcm \"null\"\n"
                                                "    file \"" << played.string() << "\"\n"
                                                "    format \"raw\"\n"
                                                "}\n";
    // No sound server within reach: SDL's ALSA driver, ALSA's default device from that file.
    Child child = spawnChild(FORM_RUNNER,
                             {"click:Button1", "wait:100", "click:Button4", "wait:100",
                              "click:Button2", "mark:stopped", "wait:200", "close"},
                             {{"QT_QPA_PLATFORM", "offscreen"}, {"SDL_AUDIODRIVER", "alsa"},
                              {"HOME", home.path().string()}, {"PULSE_SERVER", ""},
                              {"PIPEWIRE_REMOTE", ""}, {"XDG_RUNTIME_DIR", home.path().string()}});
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
    const std::vector<int16_t> recorded = slotsOf(played);
    const size_t start = firstSoundOf(recorded) - 1, end = endOfSoundOf(recorded);
    ASSERT_GT(end, start + kSlotsPerSecond) << "less than half a second of sound";
    const std::vector<int16_t> sound(recorded.begin() + static_cast<long>(start),
                                     recorded.begin() + static_cast<long>(end));
    const std::vector<int16_t> unchanged = offlineTone(kDefaultTone, sound.size());
    const size_t differs =
        std::mismatch(sound.begin(), sound.end(), unchanged.begin()).first - sound.begin();
    ASSERT_LT(differs, sound.size()) << "the step never reached the samples";
    ASSERT_GT(differs, kSlotsPerSecond / 2) << "the step came too soon to tell";
    bool stepped = false;
    for (size_t change = differs > 4 ? differs - 4 : 1; change <= differs && !stepped; ++change)
        stepped = offlineTone(kDefaultTone, sound.size(), change, kStepped) == sound;
    EXPECT_TRUE(stepped) << "from slot " << differs << " on the samples are no 1010 Hz sine going "
                         << "on from the phase that the 1000 Hz tone had reached";
}

} // namespace
