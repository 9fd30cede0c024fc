// The real window with the real audio library on a graph that may run at 44100 Hz as well as
// 48000 Hz, with two sinks that are each their own driver, as two sound cards are: the tone
// starts on the idle one, which takes its rate (PipeWire 0.3) or keeps its own (1.4), and is
// then moved to the other, which another stream holds at 48000 Hz; or the graph's rate is
// forced under it. Wherever it plays, the top of the range arrives at its level, pure and
// without its mirror, half a second later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include <QElapsedTimer>
#include <QTest>

#include "box_answerer.h"
#include "child_process.h"
#include "monitor_recorder.h"
#include "recording_analysis.h"
#include "sine_fit.h"
#include "sink_inputs.h"
#include "sound_settings.h"
#include "tone_fit.h"
#include "window_defaults.h"

namespace {

constexpr double kLevel = 16383.5; // 50 %, in the slots' units, as channelOf gives a level
constexpr size_t kRecorderFrames = 2048;

std::string pactl(const std::vector<std::string>& arguments)
{
    return outputOf("/usr/bin/pactl", arguments);
}

// A float null sink with a driver and a clock of its own; its module's number.
std::string loadSoundCard(const std::string& name)
{
    return pactl({"load-module", "module-null-sink", "sink_name=" + name, "format=float32le",
                  "channels=2",
                  "sink_properties='device.description=" + name + " node.driver=true "
                  "priority.driver=1000 node.group=" + name + " clock.name=clock." + name + "'"});
}

// The format that the server agreed with the tone's stream, once it lists one ("float32le 2ch
// 44100Hz"), and the stream's number.
StreamProperties toneStream()
{
    StreamProperties stream;
    for (int tries = 0; tries < 50 && stream["format"].empty(); ++tries) {
        QTest::qWait(20);
        stream = listedStream("Sinuston");
    }
    return stream;
}

void setForcedRate(uint32_t rate)
{
    outputOf("/usr/bin/pw-metadata", {"-n", "settings", "0", "clock.force-rate",
                                      std::to_string(rate)});
}

// How the tone gets to the second card, or to another rate.
enum class Change { MovedBySoundSettings, MovedByNewDefault, ForcedRate };

// Two cards for one take, the first the default once the session manager has made it so. Named
// anew for each take: the session manager remembers where a stream was moved to, and would
// start the next take's tone, or a later test's, on a card of the same name.
class SoundCards {
public:
    explicit SoundCards(SoundSettings& settings) : settings_(settings)
    {
        static int takes = 0;
        const std::string cards = "nfgen_card_" + std::to_string(getpid()) + "_" +
                                  std::to_string(++takes);
        first = cards + "_a";
        second = cards + "_b";
        testSink_ = pactl({"get-default-sink"});
        testSink_.erase(testSink_.find_last_not_of('\n') + 1);
        modules_ = {loadSoundCard(first), loadSoundCard(second)};
        EXPECT_TRUE(settings_.setDefaultSink(first)) << settings_.error();
        EXPECT_TRUE(awaitDefaultSink(first)) << "the first card did not become the default";
    }
    ~SoundCards()
    {
        setForcedRate(0);
        EXPECT_TRUE(settings_.setDefaultSink(testSink_)) << settings_.error();
        EXPECT_TRUE(awaitDefaultSink(testSink_)) << "the test sink did not become the default";
        for (std::string module : modules_) {
            module.erase(module.find_last_not_of('\n') + 1);
            pactl({"unload-module", module});
        }
    }
    SoundCards(const SoundCards&) = delete;
    SoundCards& operator=(const SoundCards&) = delete;

    std::string first, second;

private:
    SoundSettings& settings_;
    std::string testSink_;
    std::vector<std::string> modules_;
};

class MovingStream : public testing::TestWithParam<Change> {
protected:
    void SetUp() override { ASSERT_EQ(settings_.error(), ""); }

    SoundSettings settings_;
};

struct MoveTake {
    SecondOfTone second;
    std::string formatBefore, formatAfter, firstCardFormat;
    double secondsToLevel = -1; // from its sound on the recorded card until it holds its level
};

// A 20 kHz tone: from where the sound starts on the recorded card, the first 50 ms window
// after which every window of the next 1.5 s has its level within 0.1 dB.
double secondsToLevel(const std::vector<float>& recorded, size_t start, double rate)
{
    const std::vector<double> left = channelOf(recorded, 0);
    const auto window = static_cast<size_t>(rate / 20);
    const size_t end = std::min(left.size(), start + static_cast<size_t>(1.5 * rate));
    double settled = -1;
    for (size_t at = start; at + window <= end; at += window) {
        const ToneFit fit = fitTone(left, at, at + window, 20000, SampleRate - 20000, rate);
        const bool level = std::fabs(20 * std::log10(fit.level / kLevel)) <= 0.1;
        if (!level)
            settled = -1;
        else if (settled < 0)
            settled = static_cast<double>(at - start) / rate;
    }
    return settled;
}

MoveTake playAndChange(Change change, SoundSettings& settings)
{
    const SoundCards cards(settings);
    restoreWindowDefaults();
    Form1->Edit1->SetText("20000");
    // Moved, the tone is recorded on the second card, which the recorder holds at 48000 Hz
    // from before the move; forced, on the first card, which the recorder joins at the new rate.
    const bool moved = change != Change::ForcedRate;
    std::unique_ptr<MonitorRecorder> recorder;
    if (moved)
        recorder = std::make_unique<MonitorRecorder>(48000, kRecorderFrames,
                                                     MonitorRecorder::Samples::Float, cards.second);
    click(Form1->Button1);
    MoveTake take;
    QTest::qWait(500);
    take.formatBefore = toneStream()["format"];
    take.firstCardFormat = sinkFormat(cards.first);
    if (change == Change::MovedBySoundSettings) {
        EXPECT_TRUE(settings.moveStream(toneStream()["number"], cards.second)) << settings.error();
    } else if (change == Change::MovedByNewDefault) {
        EXPECT_TRUE(settings.setDefaultSink(cards.second)) << settings.error();
    } else {
        setForcedRate(48000);
    }
    if (moved) {
        EXPECT_TRUE(awaitStreamOn("Sinuston", cards.second)) << "the tone was not moved";
    } else {
        QTest::qWait(100);
        recorder = std::make_unique<MonitorRecorder>(48000, kRecorderFrames,
                                                     MonitorRecorder::Samples::Float, cards.first);
    }
    QTest::qWait(2000);
    take.formatAfter = toneStream()["format"];
    click(Form1->Button2);
    QTest::qWait(300);
    EXPECT_EQ(recorder->error(), "");
    const std::vector<float> recorded = recorder->stopFloats();
    // Moved, the sound reaches the second card as the tone does; forced, the recording starts
    // a tenth of a second after the change.
    const size_t start = firstSoundOf(recorded) / 2;
    take.secondsToLevel = secondsToLevel(recorded, start, 48000);
    take.second = judgeASecond(recorded, start + 24000, 20000, 48000);
    return take;
}

TEST_P(MovingStream, TheTopOfTheRangeKeepsItsLevelPurityAndNoMirrorHalfASecondLater)
{
    MoveTake take;
    withRetriesForServerDisturbance([&] {
        take = playAndChange(GetParam(), settings_);
        return Take{{}, {take.second.alignment}};
    });
    // The stream first takes the first card's own rate: 44100 Hz where the card switches to it
    // (PipeWire 0.3), 48000 Hz where it keeps its own (1.4), and the move or the forced rate
    // then changes it on PipeWire 0.3 only.
    EXPECT_EQ(take.formatBefore, take.firstCardFormat);
    EXPECT_EQ(take.formatAfter, "float32le 2ch 48000Hz");
    std::cout << "at its level " << take.secondsToLevel << " s after the sound reached the card\n";
    expectLevelPurityAndNoMirror(take.second, kLevel);
}

INSTANTIATE_TEST_SUITE_P(SwitchingGraph, MovingStream,
                         testing::Values(Change::MovedBySoundSettings, Change::MovedByNewDefault,
                                         Change::ForcedRate),
                         [](const testing::TestParamInfo<Change>& info) {
                             switch (info.param) {
                             case Change::MovedBySoundSettings: return "MovedBySoundSettings";
                             case Change::MovedByNewDefault: return "MovedByNewDefault";
                             case Change::ForcedRate: return "ForcedRate";
                             }
                             return "";
                         });

// The tone on an idle card, which the graph may switch to its 44100 Hz: the card takes the
// stream's frames at the rate that they were agreed at, so that nothing between them converts
// (PipeWire 1.4 switched the graph and left the card at 48000 Hz, its adapter resampling the
// tone at the server's own quality), and the top of the range arrives at its level.
TEST(SwitchingGraph, TheTopOfTheRangeOnAnIdleCardArrivesAtItsLevelAtTheCardsOwnRate)
{
    SoundSettings settings;
    ASSERT_EQ(settings.error(), "");
    SecondOfTone second;
    std::string cardFormat, streamFormat;
    uint32_t cardRate = 0;
    double secondsToAgree = 0;
    withRetriesForServerDisturbance([&] {
        const SoundCards cards(settings);
        restoreWindowDefaults();
        Form1->Edit1->SetText("20000");
        click(Form1->Button1);
        // Where the card keeps its own rate, the stream is agreed anew at it once it runs.
        QElapsedTimer agreeing;
        agreeing.start();
        do {
            QTest::qWait(20);
            cardFormat = sinkFormat(cards.first);
            streamFormat = toneStream()["format"];
        } while (streamFormat != cardFormat && agreeing.elapsed() < 2000);
        secondsToAgree = agreeing.elapsed() / 1000.0;
        QTest::qWait(300);
        cardRate = rateOf(cardFormat);
        // Recorded at the card's rate, so that the recorder converts nothing either.
        MonitorRecorder recorder(cardRate, kRecorderFrames, MonitorRecorder::Samples::Float,
                                 cards.first);
        QTest::qWait(1500);
        click(Form1->Button2);
        QTest::qWait(300);
        EXPECT_EQ(recorder.error(), "");
        const std::vector<float> recorded = recorder.stopFloats();
        second = judgeASecond(recorded, firstSoundOf(recorded) / 2 + cardRate / 10, 20000,
                              cardRate);
        return Take{{}, {second.alignment}};
    });
    std::cout << "the card takes " << cardFormat << ", the stream brings " << streamFormat
              << ", agreed within " << secondsToAgree << " s\n";
    EXPECT_EQ(streamFormat, cardFormat);
    expectLevelPurityAndNoMirror(second, kLevel);
}

// A graph at a rate that no fixed ratio from 88200 Hz reaches, as a DAC that offers 768000 Hz
// may run: "Ton ein" plays there all the same, without a box, and 1000 Hz keeps its level.
// (pipewire-pulse lists no stream at a rate above PulseAudio's 384000 Hz, so the format that
// the server agreed cannot be read here.)
TEST(SwitchingGraph, TonEinPlaysOnAGraphAt768000Hz)
{
    restoreWindowDefaults();
    setForcedRate(768000);
    QTest::qWait(300);
    SecondOfTone second;
    std::vector<SeenBox> boxes;
    withRetriesForServerDisturbance([&] {
        const BoxAnswerer answerer;
        MonitorRecorder recorder(48000, kRecorderFrames, MonitorRecorder::Samples::Float);
        EXPECT_EQ(recorder.error(), "");
        click(Form1->Button1);
        QTest::qWait(1500);
        click(Form1->Button2);
        QTest::qWait(300);
        boxes = answerer.seen;
        const std::vector<float> recorded = recorder.stopFloats();
        second = judgeASecond(recorded, firstSoundOf(recorded) / 2 + 12000, 1000, 48000);
        return Take{{}, {second.alignment}};
    });
    setForcedRate(0);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    ASSERT_EQ(second.channels.size(), 2u) << second.alignment.problem;
    for (const ToneFit& fit : second.channels)
        EXPECT_NEAR(20 * std::log10(fit.level / kLevel), 0.0, 0.1);
}

} // namespace
