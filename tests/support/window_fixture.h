// The one window of a window test against the stand-in library, put back as the program starts
// it before each test.
#pragma once

#include <gtest/gtest.h>

#include "bass_double.h"
#include "generator.h"
#include "window_defaults.h"

// The window's defaults, the generator and StopFlag at zero, the stand-in library answering
// every call.
inline void resetWindow()
{
    bass_double::reset();
    Phase = 0.0;
    Frequency = 0.0;
    AmplitudePercent = 0;
    Amplitude = 0.0;
    StopFlag = 0;
    restoreWindowDefaults();
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override { resetWindow(); }
};
