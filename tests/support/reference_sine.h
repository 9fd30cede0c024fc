// The generator's slots as std::sin makes them, one at a time and without any shortcut: what
// the generator must write, slot for slot, however it computes them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "generator.h"

// The slot at `phase`, truncated toward zero and clipped to 16 bits.
inline int16_t referenceSlot(double phase, double amplitude)
{
    const double value = std::trunc(std::sin(std::numbers::pi * phase) * amplitude);
    return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// The phase one slot on, wrapped as the generator wraps it.
inline double referenceNextPhase(double phase, double frequency)
{
    phase += frequency / SampleRate;
    if (phase >= PhaseWrap)
        phase -= PhaseWrap;
    else if (phase <= -PhaseWrap)
        phase += PhaseWrap;
    return phase;
}
