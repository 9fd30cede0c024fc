// The program's start-up for window tests: the application object and the main window on
// Qt's offscreen platform (unless the environment names another), shown, then the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QTest>

#include "Unit1.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    TApplication application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowActive(Form1))
        return 1;
    return RUN_ALL_TESTS();
}
