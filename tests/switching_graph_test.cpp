// The real window with the real audio library on a desktop's graph that the user lets run at
// 44100 Hz as well as 48000 Hz: the stream asks for its own rate, the idle sink switches to it
// when the tone starts, and every slot reaches the sink as the generator made it.
#include <gtest/gtest.h>

#include <QTest>

#include "alignment.h"
#include "monitor_recorder.h"
#include "offline_tone.h"
#include "window_defaults.h"

namespace {

constexpr size_t kSecond = kSlotsPerSecond;

TEST(SwitchingGraph, TheSinkRunsAtTheStreamsRateAndTheToneArrivesSlotBySlot)
{
    const Take take = withRetriesForServerDisturbance([] {
        restoreWindowDefaults();
        // The tone first, on the idle sink, which then takes its rate; the recorder only
        // joins a running graph, which keeps its rate for it. Had the graph stayed at
        // 48000 Hz, the recorder would get the tone resampled twice.
        click(Form1->Button1);
        QTest::qWait(500);
        MonitorRecorder recorder(SampleRate, 2048);
        EXPECT_EQ(recorder.error(), "");
        QTest::qWait(2000);
        click(Form1->Button2);
        QTest::qWait(300);
        Take t{recorder.stop(), {}};
        // The recorder joins half a second in.
        t.alignments.push_back(alignRecording(
            t.recorded, offlineTone(kDefaultTone, 5 * kSecond), {kSecond}));
        return t;
    });
    expectClean(take.alignments.front(), kSecond * 3 / 2);
}

} // namespace
