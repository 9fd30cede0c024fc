/*
 * Puts the window's fields, buttons and focus back to their defaults between tests, and sends
 * mouse clicks through Qt's test library.
 */
#include "window_defaults.h"

#include <gtest/gtest.h>

#include <QTest>

void restoreWindowDefaults()
{
    TForm1& f = *Form1;
    f.Edit1->SetText("1000");
    f.Edit2->SetText("50");
    f.Edit3->SetText("300");
    f.Edit4->SetText("3000");
    f.Label5->SetCaption("");
    for (TButton* button : {f.Button1, f.Button2, f.Button3, f.Button4, f.Button5, f.Button6,
                            f.Button7})
        button->SetEnabled(true);
    // A box of the test before may have taken the activation with it.
    if (!Form1->isActiveWindow()) {
        Form1->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
    }
    // Comes last, once the buttons are enabled: a disabled one can't take the focus.
    f.Button1->setFocus();
}

void click(TButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}
