// The real audio library playing into the private sound server, whose null sink the test
// records and compares slot by slot with the generator run offline.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alignment.h"
#include "bass.h"
#include "child_process.h"
#include "generator.h"
#include "little_endian.h"
#include "monitor_recorder.h"
#include "offline_tone.h"

namespace {

using namespace std::chrono_literals;

// Passes the generator's output through and keeps a copy, to see what reached the device.
struct Tap {
    std::vector<int16_t> written = std::vector<int16_t>(kSlotsPerSecond * 8);
    std::atomic<size_t> used{0};
    std::atomic<unsigned> calls{0};
    // The thread of the latest call, and its scheduling policy.
    std::atomic<pid_t> thread{0};
    std::atomic<int> policy{-1};
};
Tap* tap = nullptr;

uint32_t tappedSineStreamProc(BASS_Handle handle, void* buffer, uint32_t length, void* user)
{
    const uint32_t result = SineStreamProc(handle, buffer, length, user);
    const size_t at = tap->used.load(std::memory_order_relaxed);
    const size_t slots = std::min<size_t>(length / 2, tap->written.size() - at);
    std::memcpy(tap->written.data() + at, buffer, slots * 2);
    decodeLittleEndian(tap->written.data() + at, slots);
    tap->used.store(at + slots, std::memory_order_relaxed);
    tap->calls.fetch_add(1, std::memory_order_relaxed);
    tap->thread.store(gettid(), std::memory_order_relaxed);
    tap->policy.store(sched_getscheduler(0), std::memory_order_relaxed);
    return result;
}

class Playback : public testing::Test {
protected:
    void SetUp() override
    {
        tap = &tap_;
        ASSERT_TRUE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr))
            << "no sound server: error " << BASS_ErrorGetCode();
    }
    void TearDown() override
    {
        BASS_Stop();
        BASS_Free();
        tap = nullptr;
    }

    // Plays the stream from phase 0 into the recorder for `length`, calling `during` halfway.
    std::vector<int16_t> record(BASS_StreamProc* proc, std::chrono::milliseconds length,
                                const std::function<void()>& during = [] {})
    {
        // A second take opens the device again; for the first, SetUp has opened it.
        BASS_Init(-1, SampleRate, 0, nullptr, nullptr);
        const BASS_Handle stream = BASS_StreamCreate(SampleRate, 2, 0, proc, nullptr);
        EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
        MonitorRecorder recorder;
        EXPECT_EQ(recorder.error(), "");
        Phase = 0.0;
        EXPECT_TRUE(BASS_ChannelPlay(stream, 0)) << BASS_ErrorGetCode();
        std::this_thread::sleep_for(length / 2);
        during();
        std::this_thread::sleep_for(length / 2);
        BASS_Stop();
        BASS_Free();
        // What the server still holds drains into the monitor.
        std::this_thread::sleep_for(300ms);
        return recorder.stop();
    }

    // A quiet tone through the tap, playing.
    BASS_Handle playTapped()
    {
        Frequency = 1000.0;
        Amplitude = 1000.0;
        const BASS_Handle stream =
            BASS_StreamCreate(SampleRate, 2, 0, tappedSineStreamProc, nullptr);
        EXPECT_TRUE(BASS_ChannelPlay(stream, 0)) << BASS_ErrorGetCode();
        return stream;
    }

    Tap tap_;
};

struct Tone {
    double frequency;
    int32_t percent;
};

void PrintTo(const Tone& t, std::ostream* os)
{
    *os << t.frequency << " Hz at " << t.percent << " %";
}

class RecordedTone : public Playback, public testing::WithParamInterface<Tone> {};

TEST_P(RecordedTone, EqualsTheGeneratorSlotBySlot)
{
    AmplitudePercent = GetParam().percent;
    ApplyAmplitudeRule();
    const SineTone tone{GetParam().frequency, Amplitude};
    const auto expected = offlineTone(tone, kSlotsPerSecond * 4);
    const Take take = withRetriesForServerDisturbance([&] {
        Frequency = tone.frequency;
        Amplitude = tone.amplitude;
        Take t{record(SineStreamProc, 2000ms), {}};
        t.alignments.push_back(alignRecording(t.recorded, expected));
        return t;
    });
    expectClean(take.alignments.front(), kSlotsPerSecond * 3 / 2);
}

INSTANTIATE_TEST_SUITE_P(Playback, RecordedTone,
                         testing::Values(Tone{1000.0, 50}, Tone{441.0, 100}, Tone{17777.0, 5}));

TEST_F(Playback, AFrequencyChangeWhilePlayingGoesOnFromTheSamePhase)
{
    std::vector<int16_t> written;
    const Take take = withRetriesForServerDisturbance([&] {
        tap_.used = 0;
        Frequency = 1000.0;
        Amplitude = 16383.5;
        Take t{record(tappedSineStreamProc, 2000ms, [] { Frequency = 1500.0; }), {}};
        written.assign(tap_.written.begin(), tap_.written.begin() + tap_.used);
        // What reached the sink against what the callback wrote: a difference lies beyond us.
        t.alignments.push_back(alignRecording(t.recorded, written));
        return t;
    });
    ASSERT_GT(written.size(), kSlotsPerSecond);

    // Where the new frequency first shows, then the slot at which it took over: from there the
    // output is the 1500 Hz sine continuing the 1000 Hz phase.
    const Step step = stepOf(written, kDefaultTone, {1500.0, 16383.5});
    ASSERT_LT(step.differs, written.size()) << "the change never reached the samples";
    EXPECT_NE(step.change, 0u) << "the samples from slot " << step.differs << " on are no 1500 Hz "
                               << "sine going on from the phase the 1000 Hz tone had reached";

    expectClean(take.alignments.front(), kSlotsPerSecond * 3 / 2);
}

// Whether a thread of this process may make itself real-time, as PipeWire's module does for
// its data thread: as root, or with a limit for real-time priorities above 0.
bool mayRunInRealTime()
{
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param priority{};
        priority.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    });
    probe.join();
    return allowed;
}

std::string threadName(pid_t thread)
{
    std::string name;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/comm"), name);
    return name;
}

TEST_F(Playback, TheCallbackRunsOnTheServersDataThreadInRealTimeWhereTheProcessMay)
{
    playTapped();
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(BASS_Stop());
    ASSERT_GT(tap_.calls, 0u);
    // The thread is still there until the device is freed.
    const pid_t thread = tap_.thread;
    EXPECT_NE(thread, gettid());
    EXPECT_NE(threadName(thread), "nfgen-audio") << "the callback runs on the thread of events";
    if (mayRunInRealTime()) {
        // PipeWire's module keeps its threads' children from inheriting the policy.
        const int policy = tap_.policy & ~SCHED_RESET_ON_FORK;
        EXPECT_TRUE(policy == SCHED_FIFO || policy == SCHED_RR)
            << "policy " << policy << " on thread " << threadName(thread);
    }
}

TEST_F(Playback, NoCallbackRunsOnceFreeHasReturned)
{
    playTapped();
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(BASS_Free());
    const unsigned calls = tap_.calls;
    EXPECT_GT(calls, 0u);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(tap_.calls, calls);
}

TEST_F(Playback, StopEndsTheCallbacksAndPlayResumesThem)
{
    const BASS_Handle stream = playTapped();
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(BASS_Stop());
    const unsigned calls = tap_.calls;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tap_.calls, calls);
    ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(tap_.calls, calls);
}

size_t entriesOf(const std::string& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

// Each line of `pw-cli ls TYPE` that holds `property`, as the id of the object it belongs to.
std::vector<std::string> idsWith(const std::string& type, const std::string& property)
{
    std::istringstream listing(outputOf("/usr/bin/pw-cli", {"ls", type}));
    std::vector<std::string> ids;
    std::string line, id;
    while (std::getline(listing, line)) {
        if (line.starts_with("\tid "))
            id = line.substr(4, line.find(',') - 4);
        else if (line.find(property) != std::string::npos)
            ids.push_back(id);
    }
    return ids;
}

// The server's clients that this process has connected.
size_t ourClients()
{
    return idsWith("Client", "pipewire.sec.pid = \"" + std::to_string(getpid()) + "\"").size();
}

// Until the tap's callback has run once more.
bool awaitCallback(const Tap& tap)
{
    const unsigned before = tap.calls;
    for (int tries = 0; tries < 200 && tap.calls == before; ++tries)
        std::this_thread::sleep_for(10ms);
    return tap.calls != before;
}

// What each start costs the process: one PipeWire client, with one data thread that was made
// real-time once, serves every stream. The counts are taken at the second start: PipeWire 1.4
// opens one descriptor of its own loop, once, when the first stream ends.
TEST_F(Playback, TwoHundredStartsKeepOneDataThreadOneClientAndTheDescriptors)
{
    playTapped();
    ASSERT_TRUE(awaitCallback(tap_));
    const pid_t thread = tap_.thread;
    const int policy = tap_.policy;
    EXPECT_EQ(ourClients(), 1u);

    size_t threads = 0, descriptors = 0;
    for (int start = 2; start <= 200; ++start) {
        BASS_Stop();
        BASS_Free();
        ASSERT_TRUE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr)) << "start " << start;
        playTapped();
        if (start == 2) {
            ASSERT_TRUE(awaitCallback(tap_));
            threads = entriesOf("/proc/self/task");
            descriptors = entriesOf("/proc/self/fd");
        }
    }
    ASSERT_TRUE(awaitCallback(tap_));
    EXPECT_EQ(tap_.thread, thread) << "the callback runs on another thread";
    EXPECT_EQ(tap_.policy, policy);
    EXPECT_EQ(entriesOf("/proc/self/task"), threads);
    EXPECT_EQ(entriesOf("/proc/self/fd"), descriptors);
    EXPECT_EQ(ourClients(), 1u);
}

// The server drops the stream, as a user does who ends it in the sound settings. Several times,
// and every other time the tone is ended at once: the server may still answer what the dropped
// stream had sent, and no such answer may end the next stream.
TEST_F(Playback, PlayFailsWithNotAvailableOnceTheServerHasDroppedTheStreamAndTheNextStartPlays)
{
    for (int drop = 1; drop <= 8; ++drop) {
        SCOPED_TRACE("drop " + std::to_string(drop));
        const BASS_Handle stream = playTapped();
        ASSERT_TRUE(awaitCallback(tap_));
        const std::vector<std::string> nodes =
            idsWith("Node", std::string("node.name = \"") + program_invocation_short_name + "\"");
        ASSERT_EQ(nodes.size(), 1u) << "the server does not list our stream once";
        outputOf("/usr/bin/pw-cli", {"destroy", nodes.front()});
        if (drop % 2 == 1) {
            // The server tells the stream a moment later; until then playing still succeeds.
            bool played = true;
            int code = BASS_OK;
            for (int tries = 0; tries < 200 && played; ++tries) {
                BASS_Stop();
                played = BASS_ChannelPlay(stream, 0);
                code = BASS_ErrorGetCode();
                if (played)
                    std::this_thread::sleep_for(10ms);
            }
            EXPECT_FALSE(played) << "play succeeds on a stream that the server dropped";
            EXPECT_EQ(code, BASS_ERROR_NOTAVAIL);
        }
        BASS_Stop();
        BASS_Free();
        ASSERT_TRUE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    }
    playTapped();
    EXPECT_TRUE(awaitCallback(tap_));
}

TEST_F(Playback, CallsInTheWrongStateFailWithTheirCode)
{
    const BASS_Handle stream = BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);

    struct Case {
        const char* call;
        std::function<uintptr_t()> run;
        int error;
    };
    const auto expectRefused = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(c.run(), 0u) << c.call;
            EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.call;
        }
    };
    const std::vector<Case> whileOpen{
        {"second init", [] { return BASS_Init(-1, SampleRate, 0, nullptr, nullptr); },
         BASS_ERROR_ALREADY},
        {"second stream", [] { return BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr); },
         BASS_ERROR_ALREADY},
        {"play another handle", [stream] { return BASS_ChannelPlay(stream + 1, 0); },
         BASS_ERROR_HANDLE},
        {"play handle 0", [] { return BASS_ChannelPlay(0, 0); }, BASS_ERROR_HANDLE},
    };
    expectRefused(whileOpen);

    ASSERT_TRUE(BASS_Free());
    const std::vector<Case> whileClosed{
        {"play", [stream] { return BASS_ChannelPlay(stream, 0); }, BASS_ERROR_INIT},
        {"stream", [] { return BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr); },
         BASS_ERROR_INIT},
        {"stop", [] { return BASS_Stop(); }, BASS_ERROR_INIT},
        {"free", [] { return BASS_Free(); }, BASS_ERROR_INIT},
        {"init on device 1", [] { return BASS_Init(1, SampleRate, 0, nullptr, nullptr); },
         BASS_ERROR_DEVICE},
        {"init with flags", [] { return BASS_Init(-1, SampleRate, 4, nullptr, nullptr); },
         BASS_ERROR_FORMAT},
    };
    expectRefused(whileClosed);

    ASSERT_TRUE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr));
    const std::vector<Case> otherFormats{
        {"mono", [] { return BASS_StreamCreate(SampleRate, 1, 0, SineStreamProc, nullptr); },
         BASS_ERROR_FORMAT},
        {"other rate", [] { return BASS_StreamCreate(48000, 2, 0, SineStreamProc, nullptr); },
         BASS_ERROR_FORMAT},
        {"no callback", [] { return BASS_StreamCreate(SampleRate, 2, 0, nullptr, nullptr); },
         BASS_ERROR_FORMAT},
    };
    expectRefused(otherFormats);
}

TEST(PlaybackLibrary, ReportsVersionTwoThree)
{
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0203u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
}

} // namespace
