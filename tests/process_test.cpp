// The real library in a process of its own: how such a process ends, and what it gets when no
// sound server can be reached.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "bass.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sink_inputs.h"

namespace {

Child spawn(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment = {}, bool withErrors = false)
{
    return spawnChild(TONE_PLAYER, arguments, environment, withErrors);
}

// The tone player's stream, as the server lists it a moment after it started; empty if never.
StreamProperties awaitListedStream()
{
    StreamProperties stream;
    for (int tries = 0; tries < 100 && stream.empty(); ++tries, usleep(20000))
        stream = listedStream("Sinuston");
    return stream;
}

// Ends the player and waits until the server has taken its stream off its list.
void endAndAwaitUnlisted(Child& child)
{
    endChild(child);
    for (int tries = 0; tries < 100 && !listedStreams().empty(); ++tries)
        usleep(20000);
}

TEST(Process, EndsWithItsOwnExitCodeWhileAToneStillPlays)
{
    for (int run = 0; run < 5; ++run) {
        Child child = spawn({"play", "300", "7"});
        EXPECT_EQ(nextLine(child), "playing");
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 7) << "run " << run;
    }
}

TEST(Process, EndsOnTerminationSignalsWhileATonePlays)
{
    for (int signal : {SIGTERM, SIGINT}) {
        Child child = spawn({"hold"});
        ASSERT_EQ(nextLine(child), "playing");
        ASSERT_EQ(kill(child.pid, signal), 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << " did not end it";
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

// PipeWire's own protocol by default and for SDL_AUDIODRIVER=pipewire, SDL's driver through
// pipewire-pulse for SDL_AUDIODRIVER=pulseaudio: the server lists the stream by the program's
// name, id and icon all the same.
TEST(Process, TheServerListsTheStreamByTheProgramsNameWhateverPlaysIt)
{
    struct Case {
        const char* driver;
        const char* api; // the server's client.api of the stream; none for a native client
        const char* latency;
    };
    for (const Case& c : {Case{"", "", "1024/44100"}, Case{"pipewire", "", "1024/44100"},
                          Case{"pulseaudio", "pipewire-pulse", ""}}) {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + c.driver);
        Child child = spawn({"hold"}, {{"SDL_AUDIODRIVER", c.driver}});
        ASSERT_EQ(nextLine(child), "playing");
        StreamProperties stream = awaitListedStream();
        EXPECT_EQ(stream["application.name"], "tone_player");
        EXPECT_EQ(stream["application.id"], NFGEN_APP_ID);
        EXPECT_EQ(stream["application.icon_name"], NFGEN_APP_ID);
        EXPECT_EQ(stream["client.api"], c.api);
        if (*c.latency != '\0') {
            EXPECT_EQ(stream["node.latency"], c.latency);
        }
        endAndAwaitUnlisted(child);
    }
}

// Through SDL's PulseAudio driver, which sets the icon itself from SDL 3 on (Debian's
// sdl2-compat), a user's own icon for the program stays as well.
TEST(Process, AUsersOwnIconStaysThroughSDLsPulseAudioDriver)
{
    Child child = spawn({"hold"}, {{"SDL_AUDIODRIVER", "pulseaudio"},
                                   {"PULSE_PROP_application.icon_name", "audio-speakers"}});
    ASSERT_EQ(nextLine(child), "playing");
    StreamProperties stream = awaitListedStream();
    EXPECT_EQ(stream["application.icon_name"], "audio-speakers");
    EXPECT_EQ(stream["application.id"], NFGEN_APP_ID);
    endAndAwaitUnlisted(child);
}

TEST(Process, InitFailsWithACodeAndTheReasonWhenNoSoundServerAnswers)
{
    struct Case {
        const char* driver;
        int code;
        const char* reason; // how the library's line on standard error goes on
    };
    // By default SDL's drivers follow where PipeWire does not answer: ALSA has no card to
    // open. PipeWire alone cannot connect.
    for (const Case& c : {Case{"", BASS_ERROR_NOTAVAIL, ""},
                          Case{"pipewire", BASS_ERROR_DRIVER, "cannot connect to PipeWire: "}}) {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + c.driver);
        const ScratchFolder folder("no-server");
        ASSERT_EQ(folder.error(), "");
        // Every driver in SDL's own order: the servers' drivers pointed at a folder where
        // nothing listens, ALSA at a configuration without a card.
        const std::string none = folder / "none";
        Child child = spawn({"play", "0", "0"}, {{"XDG_RUNTIME_DIR", folder.path()},
                                                 {"PIPEWIRE_RUNTIME_DIR", folder.path()},
                                                 {"PULSE_SERVER", "unix:" + none},
                                                 {"ALSA_CONFIG_PATH", none},
                                                 {"SDL_AUDIODRIVER", c.driver}},
                            true);
        const std::vector<std::string> lines = linesOf(child);
        const int status = waitFor(child);
        // The library says so once, with the sound system's reason, on standard error (where
        // ALSA complains as well).
        const std::string code = std::to_string(c.code);
        const std::string said = "libbass: BASS_Init failed with error code " + code + ": " + c.reason;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "init failed " + code);
        const auto ours = std::count_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.starts_with("libbass:"); });
        EXPECT_EQ(ours, 1);
        const auto reason = std::find_if(lines.begin(), lines.end(),
                                         [&said](const std::string& l) { return l.starts_with(said); });
        ASSERT_NE(reason, lines.end());
        EXPECT_GT(reason->size(), said.size()) << "no reason from the sound system";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
    }
}

// A PipeWire server that refuses the stream, which a real one does not do to ours: PipeWire's
// call stands in for it (REFUSING_PIPEWIRE, loaded first). The device does not open, with the
// code for that and PipeWire's reason, and nothing else is tried.
TEST(Process, InitFailsWithACodeWhenThePipeWireServerRefusesTheStream)
{
    // AddressSanitizer's runtime would otherwise insist on coming first.
    Child child = spawn({"play", "0", "0"},
                        {{"LD_PRELOAD", REFUSING_PIPEWIRE}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                        true);
    const std::vector<std::string> lines = linesOf(child);
    const int status = waitFor(child);
    // The code as a string of its own: a text put before a temporary string (an insert at its
    // start) makes GCC 12 on 32-bit ARM warn of an overlapping copy that cannot happen.
    const std::string code = std::to_string(BASS_ERROR_NOTAVAIL);
    const std::string said = "libbass: BASS_Init failed with error code " + code +
                             ": PipeWire did not take the stream: Permission denied";
    EXPECT_EQ(lines, (std::vector<std::string>{said, "init failed " + code}));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

} // namespace
