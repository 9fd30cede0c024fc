// The one window of a window test, put back as the program starts it before each test.
#pragma once

#include <gtest/gtest.h>

#include "Unit1.h"

// Fields with their defaults, every button enabled, the status line empty, the generator and
// StopFlag at zero, the stand-in library answering every call.
void resetWindow();

// A mouse click with the left button, as the user gives it.
void click(TButton* button);

class WindowTest : public testing::Test {
protected:
    void SetUp() override { resetWindow(); }
};
