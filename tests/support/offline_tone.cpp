#include "offline_tone.h"

#include "generator.h"

std::vector<int16_t> offlineTone(SineTone first, size_t count, size_t change, SineTone second)
{
    if (change == 0)
        change = count;
    Phase = 0.0;
    Frequency = first.frequency;
    Amplitude = first.amplitude;
    std::vector<int16_t> out(count);
    SineStreamProc(0, out.data(), static_cast<uint32_t>(2 * change), nullptr);
    Frequency = second.frequency;
    Amplitude = second.amplitude;
    SineStreamProc(0, out.data() + change, static_cast<uint32_t>(2 * (count - change)), nullptr);
    return out;
}
