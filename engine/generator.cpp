#include "generator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <numbers>

#include "fast_sine.h"

std::atomic<double> Phase{0.0};
std::atomic<double> Frequency{0.0};
std::atomic<double> Amplitude{0.0};
int32_t AmplitudePercent = 0;

namespace {

constexpr int32_t kFullScale = 32767;

// Truncated toward zero; beyond full scale a crest clips instead of wrapping into a spike of
// the opposite sign.
int16_t saturate(double sample)
{
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(sample, -32768.0, 32767.0)));
}

// Slots are taken in blocks: first each slot's phase and amplitude in turn, reading the window's
// values for every slot; then the sines of the whole block, which the compiler computes two at
// a time; then std::sin for the few slots whose value lies so close to a whole number that the
// truncation could tell the fast sine from it.
constexpr uint32_t kBlockSlots = 64;
constexpr uint32_t kLaneCount = sizeof(fast_sine::Lanes) / sizeof(double);
static_assert(kBlockSlots % kLaneCount == 0);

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
    // The step is divided anew only when the window has changed the frequency.
    double frequency = Frequency.load(std::memory_order_relaxed);
    double step = frequency / SampleRate;
    double phases[kBlockSlots], amplitudes[kBlockSlots], values[kBlockSlots];
    const uint32_t slots = length / 2;
    for (uint32_t first = 0; first < slots; first += kBlockSlots) {
        const uint32_t count = std::min(kBlockSlots, slots - first);
        for (uint32_t i = 0; i < count; ++i) {
            amplitudes[i] = Amplitude.load(std::memory_order_relaxed);
            phases[i] = phase;
            const double now = Frequency.load(std::memory_order_relaxed);
            if (now != frequency) {
                frequency = now;
                step = frequency / SampleRate;
            }
            phase += step;
            if (phase >= PhaseWrap)
                phase -= PhaseWrap;
            else if (phase <= -PhaseWrap)
                phase += PhaseWrap;
        }
        // The lanes past the count take a phase and an amplitude of 0 and are not written.
        for (uint32_t i = count; i % kLaneCount != 0; ++i)
            phases[i] = amplitudes[i] = 0;
        for (uint32_t i = 0; i < count; i += kLaneCount) {
            fast_sine::Lanes lanePhases, laneAmplitudes;
            std::memcpy(&lanePhases, phases + i, sizeof lanePhases);
            std::memcpy(&laneAmplitudes, amplitudes + i, sizeof laneAmplitudes);
            const fast_sine::Lanes laneValues = fast_sine::sinPi(lanePhases) * laneAmplitudes;
            std::memcpy(values + i, &laneValues, sizeof laneValues);
        }
        for (uint32_t i = 0; i < count; ++i) {
            // At 0 % both are 0, and the silence costs no more than the tone.
            double value = values[i];
            if (amplitudes[i] != 0 && std::fabs(value - fast_sine::nearest(value)) <=
                                          fast_sine::bound(phases[i], amplitudes[i]))
                value = std::sin(std::numbers::pi * phases[i]) * amplitudes[i];
            // The 16 bits little-endian whatever the host's order.
            const auto sample = static_cast<uint16_t>(saturate(value));
            unsigned char* at = out + 2 * (first + i);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(at, &sample, sizeof sample);
            } else {
                at[0] = static_cast<unsigned char>(sample & 0xff);
                at[1] = static_cast<unsigned char>(sample >> 8);
            }
        }
    }
    Phase.store(phase, std::memory_order_relaxed);
    return length;
}
