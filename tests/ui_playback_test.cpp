// The real window with the real audio library, recorded from the private sound server's null
// sink: "Ton ein", "Ton aus", the step buttons on a playing tone, and a sweep in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <QTest>

#include "alignment.h"
#include "box_answerer.h"
#include "generator.h"
#include "monitor_recorder.h"
#include "offline_tone.h"
#include "recording_analysis.h"
#include "window_defaults.h"

namespace {

constexpr size_t kSecond = kSlotsPerSecond;

class RecordedWindow : public testing::Test {
protected:
    // The window's defaults, also before a second take.
    void SetUp() override { restoreWindowDefaults(); }
    void TearDown() override { click(Form1->Button2); }

    // Records the sink while `actions` run, then stops the tone and lets the server drain into
    // the monitor.
    static std::vector<int16_t> record(const std::function<void()>& actions)
    {
        MonitorRecorder recorder;
        EXPECT_EQ(recorder.error(), "");
        actions();
        click(Form1->Button2);
        QTest::qWait(300);
        return recorder.stop();
    }

    // Records `actions` and compares the recording with `expected`, again if the server
    // disturbed it.
    static Take recordAndCompare(const std::function<void()>& actions,
                                 const std::vector<int16_t>& expected)
    {
        return withRetriesForServerDisturbance([&] {
            restoreWindowDefaults();
            Take take{record(actions), {}};
            take.alignments.push_back(alignRecording(take.recorded, expected));
            return take;
        });
    }
};

TEST_F(RecordedWindow, TonEinWithTheDefaultsPlays1000HzAtPeaksOf16383)
{
    const Take take = recordAndCompare(
        [] {
            click(Form1->Button1);
            EXPECT_EQ(Form1->Label5->Caption(), "");
            QTest::qWait(2000);
        },
        offlineTone(kDefaultTone, 4 * kSecond));
    expectClean(take.alignments.front(), kSecond * 3 / 2);
    expectPeaks(take.recorded, 16383);
}

TEST_F(RecordedWindow, FrequenciesOutsideTheRangeAreRefusedInTheStatusLine)
{
    const Take take = recordAndCompare(
        [] {
            for (const char* frequency : {"0", "22001", "-5"}) {
                Form1->Edit1->SetText(frequency);
                click(Form1->Button1);
                EXPECT_EQ(Form1->Label5->Caption(), "Wiedergabe kann nicht gestartet werden.")
                    << frequency;
                EXPECT_GT(Form1->Label5->width(), 3) << "the status line grows with its text";
                QTest::qWait(300);
            }
            Form1->Edit1->SetText("22000");
            click(Form1->Button1);
            EXPECT_EQ(Form1->Label5->Caption(), "");
            QTest::qWait(500);
        },
        offlineTone({22000.0, 16383.5}, 2 * kSecond));
    // Silence for the refused starts, then the highest tone of the range.
    EXPECT_GE(firstSoundOf(take.recorded), kSecond * 3 * 300 / 1000 / 2) << "a refused start played";
    expectClean(take.alignments.front(), kSecond / 4);
}

TEST_F(RecordedWindow, ABadAmplitudeShowsTheConversionErrorAndLeavesTheOutputSilent)
{
    Form1->Edit1->SetText("1234");
    Form1->Edit2->SetText("abc");
    const auto recorded = record([] {
        {
            BoxAnswerer answerer;
            click(Form1->Button1);
            ASSERT_EQ(answerer.seen.size(), 1u);
            const SeenBox& box = answerer.seen.front();
            EXPECT_EQ(box.text, "'abc' is not a valid integer value.");
            EXPECT_EQ(box.title, "ui_playback_test");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_TRUE(box.modal);
        }
        EXPECT_EQ(Frequency.load(), 1234.0);
        // The device is open: a second init is refused.
        EXPECT_FALSE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
        QTest::qWait(500);
    });
    EXPECT_TRUE(silent(recorded));
}

TEST_F(RecordedWindow, TonEinWhileATonePlaysStartsAgainFromPhaseZero)
{
    const Take take = withRetriesForServerDisturbance([] {
        restoreWindowDefaults();
        Take t{record([] {
                   click(Form1->Button1);
                   QTest::qWait(1000);
                   // 1999 Hz returns to phase 0 only after 88200 slots: a restart at any other
                   // phase would match its sine far from the start.
                   Form1->Edit1->SetText("1999");
                   click(Form1->Button1);
                   QTest::qWait(1000);
               }),
               {}};
        t.alignments.push_back(alignRecording(t.recorded, offlineTone(kDefaultTone, 3 * kSecond)));
        const std::vector<int16_t> rest(t.recorded.begin() + t.alignments[0].recordedStop,
                                        t.recorded.end());
        t.alignments.push_back(alignRecording(rest, offlineTone({1999.0, 16383.5}, 3 * kSecond)));
        return t;
    });
    const Alignment& first = take.alignments[0];
    const Alignment& second = take.alignments[1];
    ASSERT_FALSE(first.equal) << "the second start never showed";
    EXPECT_GE(first.matched, kSecond / 2);
    expectClean(second, kSecond / 2);
    // The recording misses at most the first few slots of a new stream.
    EXPECT_LT(second.expectedStart, 64u) << "the second tone did not start at phase 0";
}

TEST_F(RecordedWindow, ABusyWindowThreadLeavesTheToneUninterrupted)
{
    const Take take = recordAndCompare(
        [] {
            click(Form1->Button1);
            QTest::qWait(500);
            // The window's thread handles nothing for a second and a half: the audio thread
            // must not wait for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            QTest::qWait(500);
        },
        offlineTone(kDefaultTone, 4 * kSecond));
    // Nearly all of the 2.5 s equal: a gap of the server's lasts milliseconds, a stall of the
    // tone would last as long as the window's thread slept.
    expectClean(take.alignments.front(), kSecond * 23 / 10);
}

struct Step {
    const char* name;
    TButton* TForm1::*button;
    SineTone after;
    const char* edit1;
    const char* edit2;
};

void PrintTo(const Step& s, std::ostream* os)
{
    *os << s.name;
}

class StepWhilePlaying : public RecordedWindow, public testing::WithParamInterface<Step> {};

TEST_P(StepWhilePlaying, ChangesTheToneAtTheNextSlotWithoutAPhaseJump)
{
    const Step& step = GetParam();
    const Take take = withRetriesForServerDisturbance([&step] {
        restoreWindowDefaults();
        return alignAcrossAStep(record([&step] {
                                    click(Form1->Button1);
                                    QTest::qWait(1000);
                                    click(Form1->*step.button);
                                    QTest::qWait(1000);
                                }),
                                kDefaultTone, step.after);
    });
    expectStepped(take, kDefaultTone, step.after);
    EXPECT_EQ(Form1->Edit1->Text(), step.edit1);
    EXPECT_EQ(Form1->Edit2->Text(), step.edit2);
}

INSTANTIATE_TEST_SUITE_P(
    RecordedWindow, StepWhilePlaying,
    testing::Values(Step{"PlusTen", &TForm1::Button4, {1010.0, 16383.5}, "1010", "50"},
                    // 55 % of 32767: the peaks rise from 16383 to 18021.
                    Step{"PlusFive", &TForm1::Button5, {1000.0, 55 * 32767 / 100.0}, "1000", "55"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecordedWindow, ASweepRisesBy40HzASecond)
{
    const Take take = withRetriesForServerDisturbance([] {
        restoreWindowDefaults();
        Form1->Edit4->SetText("400");
        Take t{record([] { click(Form1->Button7); }), {}};
        t.alignments.push_back(sweepContinuityOf(t.recorded));
        return t;
    });
    EXPECT_EQ(Form1->Edit1->Text(), "400");

    expectClean(take.alignments.front(), kSecond * 2);
    expectSweep(take.recorded, 300.0, 400.0);
    // The sweep closed the output at its end: the recording ends in silence.
    EXPECT_LT(endOfSoundOf(take.recorded) + kSecond / 10, take.recorded.size());
}

} // namespace
