// The generator run offline: what a stream of SineStreamProc plays from phase 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "generator.h"

// 16-bit slots a second of a stereo stream: two a frame.
inline constexpr size_t kSlotsPerSecond = 2 * SampleRate;

struct SineTone {
    double frequency;
    double amplitude;
};

// `count` slots of `first` and, from slot `change` on (if not 0), of `second`: what one stream
// plays when the window changes the tone there.
std::vector<int16_t> offlineTone(SineTone first, size_t count, size_t change = 0,
                                 SineTone second = {});
