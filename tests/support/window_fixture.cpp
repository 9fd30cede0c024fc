/*
 * Puts the library double, the generator's globals and the window back between tests.
 */
#include "window_fixture.h"

#include "bass_double.h"
#include "generator.h"

void resetWindow()
{
    bass_double::reset();
    Phase = 0.0;
    Frequency = 0.0;
    AmplitudePercent = 0;
    Amplitude = 0.0;
    StopFlag = 0;
    restoreWindowDefaults();
}
