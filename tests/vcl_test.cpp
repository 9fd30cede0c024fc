// The component library on its own: the application's title rule, the message queue's quit
// request, the tick counter, and a form's frame where the window manager reports none.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTest>

#include "forms.h"
#include "system_services.h"

namespace {

TForm* shownForm = nullptr;

struct TitleCase {
    const char* path;
    const char* title;
};

TEST(Application, TitleIsTheFileNameUpToItsFirstDotCapitalisedOnlyAtTheStart)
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

TEST(SystemServices, TheQuitRequestIsTakenOnceWithItsExitCode)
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

TEST(SystemServices, TheTickCounterCanBeReplaced)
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

TEST(Form, WithoutAReportedFrameTheClientAreaIsWhatTheDesignedFrameLeaves)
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
