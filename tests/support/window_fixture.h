// The one window of a window test, put back as the program starts it before each test.
#pragma once

#include <gtest/gtest.h>

#include "window_defaults.h"

// The window's defaults, the generator and StopFlag at zero, the stand-in library answering
// every call.
void resetWindow();

class WindowTest : public testing::Test {
protected:
    void SetUp() override { resetWindow(); }
};
