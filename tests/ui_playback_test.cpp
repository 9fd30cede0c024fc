// "Ton ein" and "Ton aus" on the real window with the real audio library, recorded from the
// private sound server's null sink.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTest>

#include "alignment.h"
#include "box_answerer.h"
#include "generator.h"
#include "monitor_recorder.h"
#include "offline_tone.h"
#include "Unit1.h"

namespace {

bool silent(const std::vector<int16_t>& recording)
{
    return std::all_of(recording.begin(), recording.end(), [](int16_t s) { return s == 0; });
}

void click(TButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

constexpr size_t kSecond = 2 * 44100;

class ToneSwitching : public testing::Test {
protected:
    void SetUp() override
    {
        Form1->Edit1->SetText("1000");
        Form1->Edit2->SetText("50");
        ASSERT_EQ(recorder_.error(), "");
    }
    void TearDown() override { click(Form1->Button2); }

    // Stops the tone, lets the server drain into the monitor, and ends the recording.
    std::vector<int16_t> stopAndRecord()
    {
        click(Form1->Button2);
        QTest::qWait(300);
        return recorder_.stop();
    }

    MonitorRecorder recorder_;
};

TEST_F(ToneSwitching, TonEinWithTheDefaultsPlays1000HzAtPeaksOf16383)
{
    click(Form1->Button1);
    EXPECT_EQ(Form1->Label5->Caption(), "");
    QTest::qWait(2000);
    const auto recorded = stopAndRecord();

    const Alignment alignment = alignRecording(recorded, offlineTone(1000.0, 16383.5, 4 * kSecond));
    EXPECT_TRUE(alignment.equal) << alignment.problem;
    EXPECT_GE(alignment.matched, kSecond * 3 / 2);
    EXPECT_LE(alignment.gaps, 1u);
    EXPECT_EQ(*std::max_element(recorded.begin(), recorded.end()), 16383);
    EXPECT_EQ(*std::min_element(recorded.begin(), recorded.end()), -16383);
}

TEST_F(ToneSwitching, FrequenciesOutsideTheRangeAreRefusedInTheStatusLine)
{
    for (const char* frequency : {"0", "22001", "-5"}) {
        Form1->Edit1->SetText(frequency);
        click(Form1->Button1);
        EXPECT_EQ(Form1->Label5->Caption(), "Wiedergabe kann nicht gestartet werden.") << frequency;
        EXPECT_GT(Form1->Label5->width(), 3) << "the status line grows with its text";
        QTest::qWait(300);
    }
    Form1->Edit1->SetText("22000");
    click(Form1->Button1);
    EXPECT_EQ(Form1->Label5->Caption(), "");
    QTest::qWait(500);
    const auto recorded = stopAndRecord();

    // Silence for the refused starts, then the highest tone of the range.
    const size_t firstSound =
        std::find_if(recorded.begin(), recorded.end(), [](int16_t s) { return s != 0; }) -
        recorded.begin();
    EXPECT_GE(firstSound, kSecond * 3 * 300 / 1000 / 2) << "a refused start played";
    const Alignment alignment = alignRecording(recorded, offlineTone(22000.0, 16383.5, 2 * kSecond));
    EXPECT_TRUE(alignment.equal) << alignment.problem;
    EXPECT_GE(alignment.matched, kSecond / 4);
}

TEST_F(ToneSwitching, ABadAmplitudeShowsTheConversionErrorAndLeavesTheOutputSilent)
{
    Form1->Edit1->SetText("1234");
    Form1->Edit2->SetText("abc");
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
    EXPECT_TRUE(silent(stopAndRecord()));
}

TEST_F(ToneSwitching, TonEinWhileATonePlaysStartsAgainFromPhaseZero)
{
    click(Form1->Button1);
    QTest::qWait(1000);
    // 1999 Hz returns to phase 0 only after 88200 slots: a restart at any other phase would
    // match its sine far from the start.
    Form1->Edit1->SetText("1999");
    click(Form1->Button1);
    QTest::qWait(1000);
    const auto recorded = stopAndRecord();

    const Alignment first = alignRecording(recorded, offlineTone(1000.0, 16383.5, 3 * kSecond));
    ASSERT_FALSE(first.equal) << "the second start never showed";
    EXPECT_GE(first.matched, kSecond / 2);
    const std::vector<int16_t> rest(recorded.begin() + first.recordedStop, recorded.end());
    const Alignment second = alignRecording(rest, offlineTone(1999.0, 16383.5, 3 * kSecond));
    EXPECT_TRUE(second.equal) << second.problem;
    EXPECT_GE(second.matched, kSecond / 2);
    // The recording misses at most the first few slots of a new stream.
    EXPECT_LT(second.expectedStart, 64u) << "the second tone did not start at phase 0";
}

} // namespace
