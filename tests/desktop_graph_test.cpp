// The real window with the real audio library on the graph that Debian's desktop runs:
// 48000 Hz with the quantum free, so the 44100 Hz stream is resampled and no slot of the
// recording can be compared with the generator's. The recording is judged as a sine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <thread>

#include <QTest>

#include "alignment.h"
#include "monitor_recorder.h"
#include "recording_analysis.h"
#include "sine_fit.h"
#include "sink_inputs.h"
#include "tone_fit.h"
#include "window_defaults.h"

namespace {

constexpr double kGraphRate = 48000;
// Near the top of the range, which the server's own resampler would take 21 dB off: the level
// tells whose conversion the tone went through. Then "+10".
constexpr double kBefore = 20000, kAfter = 20010;
constexpr double kLevel = 16383.5;              // 50 %
// The server settles on its quantum as the stream joins; the first and last moments of the
// sound are the start and the stop, not the tone.
constexpr size_t kSettle = 12000, kStopEdge = 4800;
constexpr size_t kNearTheStep = 2400; // 50 ms on either side of it
// The recorder's fragments larger than the quantum that the stream asks for (1024 frames at
// 44100 Hz, 1114 at 48000), so that the recorder leaves the quantum to the stream under test.
constexpr size_t kRecorderFrames = 2048;

struct Verdict {
    double before = 0, after = 0;           // Hz
    double levelBefore = 0, levelAfter = 0; // peak
    size_t step = 0;                        // where the tone changed, in frames of the recording
    double secondsToStep = 0;               // from the start of the sound
    std::vector<size_t> jumps;
};

Verdict judge(const std::vector<int16_t>& recorded)
{
    const std::vector<double> left = channelOf(recorded, 0);
    const size_t start = firstSoundOf(recorded) / 2;
    const size_t begin = start + kSettle;
    const size_t end = endOfSoundOf(recorded) / 2 - kStopEdge;
    Verdict v;
    if (end <= begin + 4 * kNearTheStep)
        return v;
    const double before = recurrenceFor(kBefore, kGraphRate);
    const double after = recurrenceFor(kAfter, kGraphRate);
    v.step = changeOf(left, begin, end, before, after);
    v.secondsToStep = static_cast<double>(v.step - start) / kGraphRate;
    v.before = frequencyOf(fitRecurrence(left, begin, v.step - kNearTheStep), kGraphRate);
    v.after = frequencyOf(fitRecurrence(left, v.step + kNearTheStep, end), kGraphRate);
    v.levelBefore = fitAmplitude(left, begin, v.step - kNearTheStep, v.before, kGraphRate);
    v.levelAfter = fitAmplitude(left, v.step + kNearTheStep, end, v.after, kGraphRate);
    // Each side against its own tone: a phase that did not go on across the step jumps there.
    v.jumps = jumpsOf(left, begin, v.step, before, 1);
    for (size_t jump : jumpsOf(left, v.step, end, after, 1))
        v.jumps.push_back(jump);
    return v;
}

// A take with jumps and an otherwise steady tone is one that the server may have disturbed,
// in the recorder's stream as much as ours: such a take is recorded again.
Alignment asAlignment(const Verdict& v)
{
    Alignment a;
    a.faithful = true;
    a.equal = v.jumps.empty();
    a.jumps = v.jumps.size();
    std::ostringstream where;
    for (size_t jump : v.jumps)
        where << " " << jump / kGraphRate << " s";
    a.problem = "the sound jumps at" + where.str();
    return a;
}

TEST(DesktopGraph, TheConvertedToneHasItsFrequencyAndLevelAndPlusTenStepsItWithoutAJump)
{
    Verdict verdict;
    const Take take = withRetriesForServerDisturbance([&verdict] {
        restoreWindowDefaults();
        Form1->Edit1->SetText("20000");
        MonitorRecorder recorder(static_cast<uint32_t>(kGraphRate), kRecorderFrames);
        EXPECT_EQ(recorder.error(), "");
        click(Form1->Button1);
        QTest::qWait(2000);
        click(Form1->Button4);
        QTest::qWait(2000);
        click(Form1->Button2);
        QTest::qWait(300);
        Take t{recorder.stop(), {}};
        verdict = judge(t.recorded);
        t.alignments.push_back(asAlignment(verdict));
        return t;
    });
    ASSERT_GT(verdict.step, 0u) << "too little sound in the recording: frames "
                                << firstSoundOf(take.recorded) / 2 << " to "
                                << endOfSoundOf(take.recorded) / 2 << " of "
                                << take.recorded.size() / 2;
    EXPECT_EQ(Form1->Edit1->Text(), "20010");
    EXPECT_NEAR(verdict.before, kBefore, kBefore * 10e-6);
    EXPECT_NEAR(verdict.after, kAfter, kAfter * 10e-6);
    EXPECT_NEAR(20 * std::log10(verdict.levelBefore / kLevel), 0.0, 0.1);
    EXPECT_NEAR(20 * std::log10(verdict.levelAfter / kLevel), 0.0, 0.1);
    // The step about halfway: 2 s of the default tone, then 2 s of the stepped one.
    EXPECT_NEAR(verdict.secondsToStep, 2.0, 0.3);
    EXPECT_TRUE(take.alignments.front().equal) << take.alignments.front().problem;
}

// A take of one second of the tone across the range, in floats as the sink holds them.
SecondOfTone recordAcrossTheRange(int frequency)
{
    restoreWindowDefaults();
    Form1->Edit1->SetText(std::to_string(frequency));
    MonitorRecorder recorder(static_cast<uint32_t>(kGraphRate), kRecorderFrames,
                             MonitorRecorder::Samples::Float);
    EXPECT_EQ(recorder.error(), "");
    click(Form1->Button1);
    QTest::qWait(1500);
    click(Form1->Button2);
    QTest::qWait(300);
    const std::vector<float> recorded = recorder.stopFloats();
    return judgeASecond(recorded, firstSoundOf(recorded) / 2 + kSettle, frequency, kGraphRate);
}

class DesktopGraphRange : public testing::TestWithParam<int> {};

// Flat to the top of the range, as pure as the 16-bit slots themselves (91 dB), and the mirror
// image of 22000 Hz, at 22100 Hz, far below the tone.
TEST_P(DesktopGraphRange, TheToneArrivesAtItsLevelAndPurityWithoutItsMirror)
{
    const int frequency = GetParam();
    SecondOfTone range;
    withRetriesForServerDisturbance([&] {
        range = recordAcrossTheRange(frequency);
        return Take{{}, {range.alignment}};
    });
    expectLevelPurityAndNoMirror(range, kLevel);
}

INSTANTIATE_TEST_SUITE_P(DesktopGraph, DesktopGraphRange,
                         testing::Values(1000, 10000, 18000, 20000, 21000, 21500, 22000),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Hz";
                         });

// The graph runs every stream on a sink at the shortest cycle that one of them asks for: ours
// asks for the desktop's own, and the sound settings show whose stream it is.
TEST(DesktopGraph, TheStreamAsksForTheDesktopsCycleAndSaysWhoseItIs)
{
    restoreWindowDefaults();
    click(Form1->Button1);
    StreamProperties stream;
    for (int tries = 0; tries < 50 && stream.empty(); ++tries) {
        QTest::qWait(100);
        stream = listedStream("Sinuston");
    }
    click(Form1->Button2);
    ASSERT_FALSE(stream.empty()) << "the server never listed the stream";
    EXPECT_EQ(stream["node.latency"], "1024/44100");
    EXPECT_EQ(stream["node.rate"], "1/44100");
    // What the server agreed: floats at the graph's own rate, which nothing converts again.
    EXPECT_EQ(stream["format"], "float32le 2ch 48000Hz");
    EXPECT_EQ(stream["application.name"], program_invocation_short_name);
    EXPECT_EQ(stream["application.id"], NFGEN_APP_ID);
    EXPECT_EQ(stream["application.icon_name"], NFGEN_APP_ID);
}

} // namespace
