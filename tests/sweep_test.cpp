// "Start/Repeat" on the window against the stand-in library, in virtual time: the tick counter
// is replaced by a clock that moves on each time the event loop turns, so a sweep of 2700
// pauses runs in a fraction of a second, and what the user does inside a pause happens on
// that turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "bass_double.h"
#include "box_answerer.h"
#include "generator.h"
#include "system_services.h"
#include "window_fixture.h"

namespace {

using Names = std::vector<std::string>;

uint32_t virtualNow = 0;

uint32_t virtualTicks()
{
    return virtualNow;
}

const Names kStart{"BASS_GetVersion", "BASS_Stop", "BASS_Free", "BASS_Init",
                   "BASS_StreamCreate", "BASS_ChannelPlay"};
const Names kStop{"BASS_Stop", "BASS_Free"};

Names operator+(Names a, const Names& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Sweep : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        virtualNow = 1000;
        SetTickCountSource(virtualTicks);
        turn_.callOnTimeout([this] { turn(); });
        turn_.start(0);
        shown_ = QObject::connect(Form1->Edit1, &QLineEdit::textChanged, [this](const QString& text) {
            shown.push_back(text.toStdString());
            shownAt.push_back(virtualNow);
        });
    }
    void TearDown() override
    {
        QObject::disconnect(shown_);
        turn_.stop();
        SetTickCountSource(nullptr);
    }

    void turn()
    {
        virtualNow += advance;
        ++turns;
        if (!onTurn)
            return;
        // What the user does may open loops of its own (a box, a second sweep), in which Qt
        // never fires the timer whose handler is still running: another one turns them.
        QTimer meanwhile;
        meanwhile.callOnTimeout([this] { turn(); });
        meanwhile.start(0);
        onTurn();
    }

    // Runs `action` once, on the first turn at which `when` holds.
    void once(std::function<bool()> when, std::function<void()> action)
    {
        onTurn = [this, when, action, done = false]() mutable {
            if (!done && when()) {
                done = true;
                action();
            }
        };
    }

    // The texts that Edit1 showed, from `first` to `last` one by one.
    static std::vector<std::string> counting(int first, int last)
    {
        std::vector<std::string> texts;
        for (int value = first; value <= last; ++value)
            texts.push_back(std::to_string(value));
        return texts;
    }

    uint32_t advance = 25; // virtual milliseconds per turn of the event loop
    int turns = 0;
    std::function<void()> onTurn;
    std::vector<std::string> shown;
    std::vector<uint32_t> shownAt;

private:
    QTimer turn_;
    QMetaObject::Connection shown_;
};

TEST_F(Sweep, TheDefaultsShowEveryFrequencyFrom301To3000OnePauseApartThenClose)
{
    advance = 5;
    click(Form1->Button7);
    EXPECT_EQ(shown, counting(301, 3000));
    for (size_t i = 1; i < shownAt.size(); ++i)
        ASSERT_EQ(shownAt[i] - shownAt[i - 1], 25u) << "pause before " << shown[i];
    EXPECT_EQ(Frequency.load(), 3000.0);
    EXPECT_EQ(bass_double::callNames(), kStart + kStop);
    // A later "Ton ein" plays where the sweep ended.
    bass_double::reset();
    click(Form1->Button1);
    EXPECT_EQ(Frequency.load(), 3000.0);
}

struct Range {
    const char* start;
    const char* stop;
    std::vector<std::string> shown;
};

TEST_F(Sweep, AStopAtOrBelowTheStartTakesNoStepAndOneAboveTakesOne)
{
    // The last: a count of stop minus start would overflow.
    for (const Range& range : {Range{"300", "300", {}}, Range{"300", "200", {}},
                               Range{"300", "301", {"301"}}, Range{"300", "-2147483600", {}}}) {
        SCOPED_TRACE(std::string(range.start) + " to " + range.stop);
        resetWindow();
        // As a "Ton aus" before leaves it: the sweep clears it at its start.
        StopFlag = 10;
        shown.clear();
        Form1->Edit3->SetText(range.start);
        Form1->Edit4->SetText(range.stop);
        double duringThePause = 0;
        onTurn = [&duringThePause] { duringThePause = Frequency; };
        click(Form1->Button7);
        EXPECT_EQ(shown, range.shown);
        EXPECT_EQ(Form1->Edit1->Text(), range.shown.empty() ? "1000" : range.shown.back());
        if (!range.shown.empty()) {
            EXPECT_EQ(duringThePause, 301.0);
        }
        EXPECT_EQ(bass_double::callNames(), kStart + kStop);
    }
}

TEST_F(Sweep, TonAusInAPauseStopsTheToneAndTheSweepAfterOneMoreValue)
{
    once([] { return Frequency == 310; }, [] { click(Form1->Button2); });
    click(Form1->Button7);
    EXPECT_EQ(shown, counting(301, 310));
    EXPECT_EQ(StopFlag, 10);
    // Only "Ton aus" closed the output.
    EXPECT_EQ(bass_double::callNames(), kStart + kStop);
}

struct Nested {
    const char* name;
    int pause;           // the sweep's frequency during that pause is 300 + pause
    std::function<void()> action;
    double last;         // the sweep's last frequency
    Names calls;         // library calls after the sweep's own start
};

void PrintTo(const Nested& n, std::ostream* os)
{
    *os << n.name;
}

class NestedCommand : public Sweep, public testing::WithParamInterface<Nested> {};

TEST_P(NestedCommand, ActsOnTheSweepAsItWouldOnAToneAndTheSweepGoesOn)
{
    const Nested& n = GetParam();
    once([&n] { return Frequency == 300 + n.pause; }, n.action);
    click(Form1->Button7);
    EXPECT_EQ(Frequency.load(), n.last);
    EXPECT_EQ(Form1->Edit1->Text(), std::to_string(static_cast<int>(n.last)));
    const Names calls = bass_double::callNames();
    ASSERT_GE(calls.size(), kStart.size());
    EXPECT_EQ(Names(calls.begin(), calls.begin() + kStart.size()), kStart);
    EXPECT_EQ(Names(calls.begin() + kStart.size(), calls.end()), n.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, NestedCommand,
    testing::Values(
        // In a later pause Edit1 shows the step before: one below the sweep's frequency.
        Nested{"PlusTenInALaterPause", 5, [] { click(Form1->Button4); }, 3009, kStop},
        Nested{"MinusTenInALaterPause", 5, [] { click(Form1->Button3); }, 2989, kStop},
        Nested{"TonEinInALaterPause", 5, [] { click(Form1->Button1); }, 2999, kStart + kStop},
        // In the first pause Edit1 still shows what it showed before the sweep.
        Nested{"PlusTenInTheFirstPause", 1, [] { click(Form1->Button4); }, 3709, kStop},
        // "Ton ein" leaves StopFlag as "Ton aus" set it: the new tone plays on, unswept, at
        // what Edit1 showed.
        Nested{"TonAusThenTonEinInOnePause", 5,
               [] {
                   click(Form1->Button2);
                   click(Form1->Button1);
               },
               304, kStop + kStart},
        // The second sweep runs to its end and closes; the first goes on from there with the
        // output closed and closes it again at its end.
        Nested{"StartRepeatInALaterPause", 5, [] { click(Form1->Button7); }, 3000 + 2700 - 5,
               kStart + kStop + kStop},
        Nested{"PlusFiveChangesOnlyTheLevel", 5, [] { click(Form1->Button5); }, 3000, kStop}),
    [](const auto& info) { return info.param.name; });

TEST_F(Sweep, ABoxInAPauseHoldsTheSweepWhileTheTonePlaysOn)
{
    size_t boxesOpen = 0;
    size_t shownWhileBoxOpen = 0;
    int turnsWhileBoxOpen = 0;
    Names callsWhileBoxOpen;
    once([] { return Frequency == 305; },
         [&] {
             Form1->Edit1->SetText("abc");
             const size_t shownBefore = shown.size();
             const int turnsBefore = turns;
             QTimer::singleShot(100, [&, shownBefore, turnsBefore] {
                 const auto boxes = visibleMessageBoxes();
                 boxesOpen = boxes.size();
                 shownWhileBoxOpen = shown.size() - shownBefore;
                 turnsWhileBoxOpen = turns - turnsBefore;
                 callsWhileBoxOpen = bass_double::callNames();
                 for (QMessageBox* box : boxes)
                     box->button(QMessageBox::Ok)->click();
             });
             click(Form1->Button4); // the conversion error, until the box is dismissed
         });
    click(Form1->Button7);
    EXPECT_EQ(boxesOpen, 1u);
    EXPECT_GT(turnsWhileBoxOpen, 0);
    EXPECT_EQ(shownWhileBoxOpen, 0u) << "the sweep went on under the box";
    EXPECT_EQ(callsWhileBoxOpen, kStart) << "the tone did not play on";
    EXPECT_EQ(Frequency.load(), 3000.0);
    EXPECT_EQ(bass_double::callNames(), kStart + kStop);
}

TEST_F(Sweep, ABadStopTextShowsTheErrorAndLeavesTheStartFrequencyPlaying)
{
    Form1->Edit4->SetText("3k");
    BoxAnswerer answerer;
    click(Form1->Button7);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen.front().text, "'3k' is not a valid integer value.");
    EXPECT_EQ(Frequency.load(), 300.0);
    EXPECT_EQ(bass_double::callNames(), kStart);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Sweep, AStartOutsideTheRangeStartsNeitherToneNorSweep)
{
    Form1->Edit3->SetText("0");
    click(Form1->Button7);
    EXPECT_EQ(Form1->Label5->Caption(), "Wiedergabe kann nicht gestartet werden.");
    EXPECT_EQ(bass_double::callNames(), (Names{kStart.begin(), kStart.end() - 1}));
    EXPECT_TRUE(shown.empty());
}

TEST_F(Sweep, PausesLastTheirMillisecondsBeyondTwoToThe31AndAcrossTheWrap)
{
    advance = 1;
    for (uint32_t from : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(from);
        resetWindow();
        shown.clear();
        shownAt.clear();
        Form1->Edit4->SetText("304");
        virtualNow = from;
        click(Form1->Button7);
        ASSERT_EQ(shown, counting(301, 304));
        EXPECT_EQ(shownAt.front() - from, 25u);
        for (size_t i = 1; i < shownAt.size(); ++i)
            EXPECT_EQ(shownAt[i] - shownAt[i - 1], 25u) << "pause before " << shown[i];
    }
}

TEST_F(Sweep, ClosingTheWindowEndsEveryLaterPauseAtOnceAndLeavesTheRequestForTheMainLoop)
{
    int turnsAfterClose = -1;
    once([] { return Frequency == 310; },
         [this, &turnsAfterClose] {
             Form1->close();
             turnsAfterClose = turns;
         });
    click(Form1->Button7);
    EXPECT_EQ(turns, turnsAfterClose) << "a pause waited after the window was closed";
    EXPECT_EQ(shown, counting(301, 3000));
    EXPECT_EQ(bass_double::callNames(), kStart + kStop);
    // The window stays as it is until the main loop reads the request.
    EXPECT_TRUE(Form1->isVisible());
    TMsg message;
    PeekMessage(message);
    EXPECT_TRUE(message.quit);
    EXPECT_EQ(message.exitCode, 0);
}

TEST_F(Sweep, TheKeyboardWorksInAPause)
{
    // The focus starts on "Start/Repeat"; Tab goes round to "Ton ein", "Close", then "Ton aus";
    // the arrow keys move on to "+5" and back; Space clicks "Ton aus".
    std::vector<QWidget*> focus;
    Form1->Button7->setFocus();
    once([] { return Frequency == 305; },
         [&focus] {
             for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Left}) {
                 QTest::keyClick(QApplication::focusWidget(), key);
                 focus.push_back(QApplication::focusWidget());
             }
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         });
    click(Form1->Button7);
    EXPECT_EQ(focus, (std::vector<QWidget*>{Form1->Button1, Form1->BitBtn1, Form1->Button2,
                                            Form1->Button5, Form1->Button2}));
    EXPECT_EQ(StopFlag, 10);
    EXPECT_EQ(shown, counting(301, 305));
}

// A held Enter on the focused "Start/Repeat", its repeats as X delivers them (a release and a
// press, both marked as repeats) for a second of the sweep: one sweep, as a held mouse button
// gives, not one more inside it for every repeat.
TEST_F(Sweep, AHeldEnterStartsOneSweep)
{
    Form1->Button7->setFocus();
    const auto send = [](QEvent::Type type, bool repeat) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, "\r", repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    };
    int repeats = 0;
    onTurn = [&send, &repeats] {
        if (repeats++ < 40) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        } else if (StopFlag == 0) {
            send(QEvent::KeyRelease, false);
            click(Form1->Button2);
        }
    };
    send(QEvent::KeyPress, false);
    const Names calls = bass_double::callNames();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BASS_Init"), 1) << "sweeps started";
    EXPECT_EQ(shown, counting(301, 341));
}

} // namespace
