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

// What the window plays as it starts: 1000 Hz at 50 %.
inline constexpr SineTone kDefaultTone{1000.0, 16383.5};

// `count` slots of `first` and, from slot `change` on (if not 0), of `second`: what one stream
// plays when the window changes the tone there.
std::vector<int16_t> offlineTone(SineTone first, size_t count, size_t change = 0,
                                 SineTone second = {});

// Where a step of the tone took effect: the first of the `reach` slots up to `differs` (the
// first slot that differs from the old tone) at which `fits(slot)` holds, or 0 if none does. The
// two tones may agree on the step's first few slots, so it lies at or a little before `differs`.
template <typename Fits>
size_t stepSlotNear(size_t differs, size_t reach, Fits fits)
{
    for (size_t change = differs > reach ? differs - reach : 1; change <= differs; ++change) {
        if (fits(change))
            return change;
    }
    return 0;
}

struct Step {
    size_t differs; // the first slot that differs from the old tone, or the size
    size_t change;  // the slot from which they are the new tone going on from the old one's
                    // phase, or 0 if there is none
};

// The step in samples as a stream wrote them, from phase 0: `before`, then `after`.
Step stepOf(const std::vector<int16_t>& written, SineTone before, SineTone after);
