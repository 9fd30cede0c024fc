// The real window with the real audio library on a desktop's graph that the user lets run at
// 44100 Hz as well as 48000 Hz: the stream asks for its own rate, the idle sink switches to it
// when the tone starts, and every slot reaches the sink as the generator made it. A sink that
// keeps its own rate as the graph switches (PipeWire 1.4) gets the tone at that rate from our
// conversion, and nothing between them converts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <QTest>

#include "alignment.h"
#include "monitor_recorder.h"
#include "offline_tone.h"
#include "recording_analysis.h"
#include "sink_inputs.h"
#include "tone_fit.h"
#include "window_defaults.h"

namespace {

constexpr size_t kSecond = kSlotsPerSecond;

TEST(SwitchingGraph, TheSinkRunsAtTheStreamsRateAndTheToneArrivesSlotBySlot)
{
    const char* const sink = std::getenv("NFGEN_TEST_SINK");
    ASSERT_NE(sink, nullptr);
    std::string sinkTakes, streamBrings;
    SecondOfTone converted;
    const Take take = withRetriesForServerDisturbance([&] {
        restoreWindowDefaults();
        // The tone first, on the idle sink, which then takes its rate; the recorder only
        // joins a running graph, which keeps its rate for it. Had the graph stayed at
        // 48000 Hz, the recorder would get the tone resampled twice.
        click(Form1->Button1);
        QTest::qWait(500);
        sinkTakes = sinkFormat(sink);
        streamBrings = listedStream("Sinuston")["format"];
        const uint32_t rate = rateOf(sinkTakes);
        MonitorRecorder recorder(rate, 2048, rate == SampleRate ? MonitorRecorder::Samples::Int16
                                                                : MonitorRecorder::Samples::Float);
        EXPECT_EQ(recorder.error(), "");
        QTest::qWait(2000);
        click(Form1->Button2);
        QTest::qWait(300);
        if (rate != SampleRate) {
            const std::vector<float> recorded = recorder.stopFloats();
            converted = judgeASecond(recorded, firstSoundOf(recorded) / 2 + rate / 10,
                                     kDefaultTone.frequency, rate);
            return Take{{}, {converted.alignment}};
        }
        Take t{recorder.stop(), {}};
        // The recorder joins half a second in.
        t.alignments.push_back(alignRecording(
            t.recorded, offlineTone(kDefaultTone, 5 * kSecond), {kSecond}));
        return t;
    });
    std::cout << "the sink takes " << sinkTakes << ", the stream brings " << streamBrings << "\n";
    EXPECT_EQ(streamBrings, sinkTakes);
    if (rateOf(sinkTakes) == SampleRate)
        expectClean(take.alignments.front(), kSecond * 3 / 2);
    else
        expectLevelPurityAndNoMirror(converted, kDefaultTone.amplitude);
}

} // namespace
