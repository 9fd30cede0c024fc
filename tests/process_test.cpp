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

namespace {

Child spawn(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment = {}, bool withErrors = false)
{
    return spawnChild(TONE_PLAYER, arguments, environment, withErrors);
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

// The value of `property` ("application.name") in the server's listing of the one stream that
// plays, as pactl shows it; empty if there is none.
std::string streamProperty(const std::string& property)
{
    const std::string listing = outputOf("/usr/bin/pactl", {"list", "sink-inputs"});
    const std::string key = property + " = \"";
    const size_t at = listing.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    return listing.substr(start, listing.find('"', start) - start);
}

TEST(Process, TheServerListsTheStreamByTheProgramsName)
{
    Child child = spawn({"hold"});
    ASSERT_EQ(nextLine(child), "playing");
    std::string application;
    // The server lists a new stream a moment after it started.
    for (int tries = 0; tries < 100 && application.empty(); ++tries, usleep(20000))
        application = streamProperty("application.name");
    EXPECT_EQ(application, "tone_player");
    EXPECT_EQ(streamProperty("media.name"), "Sinuston");
    endChild(child);
}

TEST(Process, InitFailsWithACodeWhenNoSoundServerAnswers)
{
    char folder[] = "/tmp/nfgen-no-server-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Every driver in SDL's own order: the servers' drivers pointed at a folder where nothing
    // listens, ALSA at a configuration without a card.
    const std::string none = std::string(folder) + "/none";
    Child child = spawn({"play", "0", "0"}, {{"XDG_RUNTIME_DIR", folder},
                                             {"PIPEWIRE_RUNTIME_DIR", folder},
                                             {"PULSE_SERVER", "unix:" + none},
                                             {"ALSA_CONFIG_PATH", none},
                                             {"SDL_AUDIODRIVER", ""}},
                        true);
    const std::vector<std::string> lines = linesOf(child);
    const int status = waitFor(child);
    rmdir(folder);
    // SDL falls back to ALSA, which has no card to open; the library says so once, with SDL's
    // reason, on standard error (where ALSA complains as well).
    const std::string code = std::to_string(BASS_ERROR_NOTAVAIL);
    const std::string said = "libbass: BASS_Init failed with error code " + code + ": ";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "init failed " + code);
    const auto ours = std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("libbass:"); });
    EXPECT_EQ(ours, 1);
    const auto reason = std::find_if(lines.begin(), lines.end(),
                                     [&said](const std::string& l) { return l.starts_with(said); });
    ASSERT_NE(reason, lines.end());
    EXPECT_GT(reason->size(), said.size()) << "no reason from SDL";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

} // namespace
