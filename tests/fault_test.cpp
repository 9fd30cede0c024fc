// The program (form_runner, nfgen's own start-up) under faults a user meets: the sound server
// going away and coming back, clicks as fast as they come, and ends while a tone plays.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "alignment.h"
#include "child_process.h"
#include "monitor_recorder.h"
#include "offline_tone.h"
#include "scratch_folder.h"

namespace {

const std::string kSoundServer = SOURCE_DIR "/scripts/sound-server.sh";

// A private sound server of the test's own, in a folder that goes with it.
class OwnServer {
public:
    OwnServer() : folder_("fault"), server_(folder_ / "server")
    {
        if (!folder_.error().empty())
            throw std::runtime_error(folder_.error());
    }
    ~OwnServer() { stop(); }
    void start() { EXPECT_EQ(runToEnd("/bin/bash", {kSoundServer, "start", server_}), 0); }
    void stop() { EXPECT_EQ(runToEnd("/bin/bash", {kSoundServer, "stop", server_}), 0); }

    // What a program needs to reach it, and nothing else.
    std::map<std::string, std::string> environment() const
    {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"XDG_RUNTIME_DIR", server_ + "/run"},
                {"XDG_CONFIG_HOME", server_ + "/config"},
                {"XDG_STATE_HOME", server_ + "/state"},
                {"PULSE_SERVER", "unix:" + server_ + "/run/pulse/native"},
                {"PIPEWIRE_REMOTE", ""}};
    }

    // A file that the program's script waits for; `touch` creates it.
    std::string marker(const std::string& name) const { return folder_ / name; }
    void touch(const std::string& name) const { std::ofstream(marker(name)).put('\n'); }

private:
    ScratchFolder folder_;
    std::string server_;
};

bool anyStartsWith(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&start](const std::string& l) { return l.starts_with(start); });
}

// The tone that the program plays on `server` once it is back, recorded through the server's
// monitor: up to three takes, the next only while the server disturbed the one before, as
// every recording test retakes. For each, once the file go-N exists, the program ends the
// tone that plays ("Ton aus"), so that the take begins in silence, and once the recorder runs
// (the file record-N), it clicks "Ton ein". The script's steps for it come from takeSteps().
constexpr int kTakes = 3;

std::vector<std::string> takeSteps(const OwnServer& server)
{
    std::vector<std::string> steps;
    for (int take = 1; take <= kTakes; ++take) {
        const std::string n = std::to_string(take);
        for (const std::string& step :
             {"await:" + server.marker("go-" + n), std::string("click:Button2"), "mark:silent " + n,
              "await:" + server.marker("record-" + n), std::string("click:Button1"),
              std::string("wait:1500"), "mark:took " + n})
            steps.push_back(step);
    }
    return steps;
}

// Take N of the script in two halves: the tone ended, then, once the recorder runs, the tone.
void silenceBefore(const OwnServer& server, const Child& child, int take)
{
    server.touch("go-" + std::to_string(take));
    linesOf(child, {.upTo = "silent " + std::to_string(take)});
}

void playTake(const OwnServer& server, const Child& child, int take)
{
    server.touch("record-" + std::to_string(take));
    linesOf(child, {.upTo = "took " + std::to_string(take)});
}

Alignment recordTakes(const OwnServer& server, const Child& child)
{
    // The recorder reaches the server that the program plays on, not the fixture's.
    const std::string fixtureServer = std::getenv("PULSE_SERVER");
    setenv("PULSE_SERVER", server.environment().at("PULSE_SERVER").c_str(), 1);
    int take = 0;
    const Take recorded = withRetriesForServerDisturbance(
        [&] {
            ++take;
            silenceBefore(server, child, take);
            MonitorRecorder recorder;
            EXPECT_EQ(recorder.error(), "");
            playTake(server, child, take);
            Take t{recorder.stop(), {}};
            t.alignments.push_back(
                alignRecording(t.recorded, offlineTone(kDefaultTone, 2 * kSlotsPerSecond)));
            return t;
        },
        std::chrono::milliseconds(0));
    // The script's takes that were not needed.
    for (++take; take <= kTakes; ++take) {
        silenceBefore(server, child, take);
        playTake(server, child, take);
    }
    setenv("PULSE_SERVER", fixtureServer.c_str(), 1);
    return recorded.alignments.front();
}

TEST(Faults, TheToneComesBackWhenTheServerDoesWithoutARestart)
{
    for (const bool serverAtStart : {true, false}) {
        SCOPED_TRACE(serverAtStart ? "the server goes away while a tone plays"
                                   : "no server when the program starts");
        OwnServer server;
        if (serverAtStart)
            server.start();
        std::vector<std::string> script;
        if (serverAtStart)
            script = {"click:Button1", "wait:500", "mark:playing", "await:" + server.marker("gone")};
        const std::vector<std::string> refusal{
            "click:Button1", "boxes", "dismiss", "mark:refused", "await:" + server.marker("back")};
        script.insert(script.end(), refusal.begin(), refusal.end());
        const std::vector<std::string> takes = takeSteps(server);
        script.insert(script.end(), takes.begin(), takes.end());
        script.insert(script.end(), {"boxes", "mark:done"});
        Child child = spawnChild(FORM_RUNNER, script, server.environment());

        if (serverAtStart) {
            ASSERT_EQ(linesOf(child, {.upTo = "playing"}).back(), "playing");
            server.stop();
            server.touch("gone");
        }
        const std::vector<std::string> refused = linesOf(child, {.upTo = "refused"});
        ASSERT_FALSE(refused.empty());
        EXPECT_EQ(refused.front(), "boxes 1");
        EXPECT_TRUE(anyStartsWith(refused, "box Default-Soundkarte kann nicht gestartet werden!"));
        EXPECT_TRUE(anyStartsWith(refused, "(error code: "));
        EXPECT_EQ(refused.back(), "refused");

        server.start();
        server.touch("back");
        // The start after the server's return plays the tone, sample for sample.
        expectClean(recordTakes(server, child), kSlotsPerSecond);
        const std::vector<std::string> expected{"boxes 0", "done", "script ended", "edit1",
                                                "output open"};
        EXPECT_EQ(linesOf(child, {.upTo = "output open"}), expected);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 99);
    }
}

struct StreamCounts {
    int most = 0;       // in any one listing
    int lasting = 0;    // in two listings in a row
};

// How many streams the server lists while `during` runs. The server takes a closed stream off
// its list a moment after the client has closed it, so one stream that ends as the next begins
// can show up beside it in one listing; a stream left open shows in the next listing too.
StreamCounts streamsWhile(const std::function<void()>& during)
{
    std::atomic<bool> running{true};
    StreamCounts counts;
    std::thread watcher([&running, &counts] {
        int before = 0;
        while (running) {
            const std::string listing =
                outputOf("/usr/bin/pactl", {"list", "short", "sink-inputs"});
            const int streams = static_cast<int>(std::count(listing.begin(), listing.end(), '\n'));
            counts.most = std::max(counts.most, streams);
            counts.lasting = std::max(counts.lasting, std::min(before, streams));
            before = streams;
        }
    });
    during();
    running = false;
    watcher.join();
    return counts;
}

TEST(Faults, RapidClicksNeverOpenMoreThanOneStream)
{
    std::vector<std::string> script;
    // Long enough for the server to list each stream.
    for (int cycle = 0; cycle < 200; ++cycle) {
        script.push_back("click:Button1");
        script.push_back("wait:30");
        script.push_back("click:Button2");
    }
    // Each "Start/Repeat" inside the sweep that the one before started; closing ends them all.
    for (int sweep = 0; sweep < 50; ++sweep)
        script.push_back("click:Button7");
    script.push_back("close");
    script.push_back("wait:30000");

    std::vector<std::string> lines;
    int status = 0;
    const StreamCounts streams = streamsWhile([&] {
        Child child = spawnChild(FORM_RUNNER, script, {{"QT_QPA_PLATFORM", "offscreen"}});
        // "span" is a time, for the measuring script.
        lines = linesOf(child, {.skipping = "span "});
        status = waitFor(child);
    });
    EXPECT_GE(streams.most, 1) << "no stream of ours was ever listed";
    EXPECT_EQ(streams.lasting, 1) << "streams open at once, listed twice in a row";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "output closed");
}

TEST(Faults, EndingWhileATonePlaysFiftyTimesInARow)
{
    for (int run = 0; run < 50; ++run) {
        Child child = spawnChild(FORM_RUNNER, {"click:Button1", "wait:50", "close"},
                                 {{"QT_QPA_PLATFORM", "offscreen"}});
        const std::vector<std::string> lines = linesOf(child);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run;
        ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run;
        ASSERT_EQ(lines, (std::vector<std::string>{"edit1", "output open"})) << "run " << run;
    }
    for (int signal : {SIGTERM, SIGINT}) {
        Child child = spawnChild(FORM_RUNNER, {"click:Button1", "mark:playing", "wait:20000"},
                                 {{"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_EQ(nextLine(child), "playing");
        ASSERT_EQ(kill(child.pid, signal), 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << " did not end it";
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

} // namespace
