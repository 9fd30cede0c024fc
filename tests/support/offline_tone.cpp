/*
 * Renders tones through the generator's own SineStreamProc, without a sound device, and finds
 * where a written stream changed from one tone to another by rendering candidates and comparing
 * them.
 */
#include "offline_tone.h"

#include <algorithm>

#include "generator.h"
#include "little_endian.h"

std::vector<int16_t> offlineTone(SineTone first, size_t count, size_t change, SineTone second)
{
    if (change == 0)
        change = count;
    // Set only here, not at the change, so the second tone starts from the phase that the first
    // left.
    Phase = 0.0;
    Frequency = first.frequency;
    Amplitude = first.amplitude;
    std::vector<int16_t> out(count);
    // The length is in bytes, two for each slot.
    SineStreamProc(0, out.data(), static_cast<uint32_t>(2 * change), nullptr);
    Frequency = second.frequency;
    Amplitude = second.amplitude;
    SineStreamProc(0, out.data() + change, static_cast<uint32_t>(2 * (count - change)), nullptr);
    decodeLittleEndian(out);
    return out;
}

Step stepOf(const std::vector<int16_t>& written, SineTone before, SineTone after)
{
    const std::vector<int16_t> unchanged = offlineTone(before, written.size());
    Step step{};
    step.differs = static_cast<size_t>(
        std::mismatch(written.begin(), written.end(), unchanged.begin()).first - written.begin());
    // With no difference, differs equals the size and no change is sought.
    if (step.differs < written.size()) {
        // Both tones may agree on the step's first slots; as written, no more than four.
        step.change = stepSlotNear(step.differs, 4, [&](size_t change) {
            return offlineTone(before, written.size(), change, after) == written;
        });
    }
    return step;
}
