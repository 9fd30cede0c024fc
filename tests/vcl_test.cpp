// The component library on its own: the application's title rule, the message queue's quit
// request, the tick counter, and a form's frame where the window manager reports none.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "forms.h"
#include "system_services.h"

namespace {

TForm* shownForm = nullptr;

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(VclApplication, TitleIsTheFileNameUpToItsFirstDotCapitalisedOnlyAtTheStart)
{
    for (const TitleCase& c : {TitleCase{"/usr/bin/nfgen", "nfgen"},
                               TitleCase{"/opt/NFGEN.bin", "Nfgen"},
                               TitleCase{"/x/Sinus.Generator.exe", "Sinus"},
                               TitleCase{"ToneGen", "Tonegen"}, TitleCase{"/a/.hidden", ""}})
        EXPECT_EQ(ApplicationTitleFor(c.path), c.title) << c.path;
    EXPECT_EQ(Application->Title(), "vcl_test");
}

uint32_t nearTheWrap()
{
    return 0xFFFFFFF0u;
}

TEST(VclSystemServices, TheQuitRequestIsTakenOnceWithItsExitCode)
{
    PostQuitMessage(7);
    TMsg message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_TRUE(message.quit);
    EXPECT_EQ(message.exitCode, 7);
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_FALSE(message.quit);
    // The loop's wake-up finds no request left and goes on.
    DispatchMessage(message);
    EXPECT_TRUE(shownForm->isVisible());
}

// Counts the wake-ups that the quit request posts to the application.
class WakeUpCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::User)
            ++count;
        return false;
    }
};

TEST(VclSystemServices, TheQuitRequestPutBackByEveryPauseWakesTheLoopOnce)
{
    WakeUpCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // A close during a sweep: each remaining pause takes the request and puts it back.
    TMsg message;
    for (int pause = 0; pause < 50; ++pause) {
        PostQuitMessage(3);
        PeekMessage(message);
    }
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_TRUE(message.quit);
    EXPECT_EQ(counter.count, 1);
    // A request after the wake-up was delivered wakes the loop again.
    PostQuitMessage(3);
    PeekMessage(message);
    counter.count = 0;
    QCoreApplication::instance()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 1);
}

TEST(VclSystemServices, TheTickCounterCanBeReplaced)
{
    const uint32_t before = GetTickCount();
    QTest::qWait(50);
    const uint32_t elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 5000u);
    SetTickCountSource(nearTheWrap);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    SetTickCountSource(nullptr);
    EXPECT_LT(GetTickCount() - before, 5000u);
}

// A wait of `ms` as a pause takes it: to its end, whatever input comes before.
uint32_t pauseOf(uint32_t ms)
{
    const uint32_t start = GetTickCount();
    for (uint32_t passed; (passed = GetTickCount() - start) < ms;)
        DispatchMessage(TMsg{}, ms - passed);
    return GetTickCount() - start;
}

TEST(VclSystemServices, AWaitEndsOnTimeAlsoWithoutATimerDescriptor)
{
    // Late enough to tell a wait that only another event ended.
    QTimer::singleShot(2000, [] {});
    EXPECT_GE(pauseOf(50), 50u);

    // No descriptor left: the next one the process asks for fails.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int lowestFree = dup(STDIN_FILENO);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const int probe = timerfd_create(CLOCK_MONOTONIC, 0);
    const uint32_t waited = pauseOf(50);
    setrlimit(RLIMIT_NOFILE, &limit);
    if (probe >= 0)
        close(probe);
    ASSERT_LT(probe, 0) << "the limit left a descriptor";
    EXPECT_GE(waited, 50u);
    EXPECT_LT(waited, 1000u) << "the wait ended only with another event";
}

// How often the event loop went to sleep while `during` ran: a loop that something wakes at once,
// again and again, goes to sleep thousands of times in a fraction of a second.
int sleepsWhile(const std::function<void()>& during)
{
    int sleeps = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        [&sleeps] { ++sleeps; });
    during();
    QObject::disconnect(counting);
    return sleeps;
}

// What runs inside a pause once the pause's own time has passed: a sweep started again from
// inside it, or a box opened from there. Each must sleep until its own wake-up.
TEST(VclSystemServices, LoopsInsideAPauseSleepUntilTheirOwnWakeUp)
{
    struct Case {
        const char* inside;
        std::function<void()> run; // for 300 ms
        int mostSleeps;
    };
    const Case cases[] = {
        // Twelve pauses of 25 ms.
        {"a pause", [] {
             for (int pause = 0; pause < 12; ++pause)
                 pauseOf(25);
         }, 3 * 12},
        {"a box", [] {
             QTimer::singleShot(300, [] {
                 for (QWidget* widget : QApplication::topLevelWidgets())
                     if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
                         box->button(QMessageBox::Ok)->click();
             });
             ShowMessageBox(nullptr, "inside a pause", "", BoxIcon::None);
         }, 50},
    };
    for (const Case& c : cases) {
        int sleeps = 0;
        // From inside a pause of 10 ms, which has long passed when the loop inside it ends.
        QTimer::singleShot(0, [&] { sleeps = sleepsWhile(c.run); });
        pauseOf(10);
        EXPECT_GT(sleeps, 0) << c.inside << " never ran";
        EXPECT_LE(sleeps, c.mostSleeps) << c.inside << " woke at once, again and again";
    }
}

TEST(VclForm, WithoutAReportedFrameTheClientAreaIsWhatTheDesignedFrameLeaves)
{
    TForm form;
    form.setWindowFlag(Qt::FramelessWindowHint);
    form.SetOuterBounds(10, 20, 359, 323);
    form.show();
    QTest::qWait(50);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 343, 289));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    TApplication application;
    Application->Initialize(argv[0]);
    Application->CreateForm(shownForm);
    shownForm->show();
    return RUN_ALL_TESTS();
}
