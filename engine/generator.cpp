#include "generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::atomic<double> Phase{0.0};
std::atomic<double> Frequency{0.0};
std::atomic<double> Amplitude{0.0};
int32_t AmplitudePercent = 0;

namespace {

constexpr int32_t kFullScale = 32767;

int16_t saturate(double sample)
{
    // Beyond full scale a crest clips instead of wrapping into a spike of the opposite sign.
    return static_cast<int16_t>(std::clamp(sample, -32768.0, 32767.0));
}

} // namespace

void ApplyAmplitudeRule()
{
    const uint32_t product = static_cast<uint32_t>(AmplitudePercent) * uint32_t{kFullScale};
    Amplitude.store(static_cast<int32_t>(product) / 100.0, std::memory_order_relaxed);
}

uint32_t SineStreamProc(BASS_Handle, void* buffer, uint32_t length, void*)
{
    auto* out = static_cast<unsigned char*>(buffer);
    double phase = Phase.load(std::memory_order_relaxed);
    for (uint32_t slot = 0; slot < length / 2; ++slot) {
        const double amplitude = Amplitude.load(std::memory_order_relaxed);
        const double value = std::sin(std::numbers::pi * phase) * amplitude;
        // Truncation toward zero, then the 16 bits little-endian whatever the host's order.
        const auto sample = static_cast<uint16_t>(saturate(std::trunc(value)));
        out[2 * slot] = static_cast<unsigned char>(sample & 0xff);
        out[2 * slot + 1] = static_cast<unsigned char>(sample >> 8);

        phase += Frequency.load(std::memory_order_relaxed) / SampleRate;
        if (phase >= PhaseWrap)
            phase -= PhaseWrap;
        else if (phase <= -PhaseWrap)
            phase += PhaseWrap;
    }
    Phase.store(phase, std::memory_order_relaxed);
    return length;
}
