#include "generator.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <numbers>

// The vectors of the fast sine never pass by value between code built for SSE2 and for AVX2,
// whose ABIs differ: every function that takes one is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "fast_sine.h"
#include "wide_clones.h"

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

using fast_sine::Lanes;
using WholeLanes = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
using SampleLanes = int16_t __attribute__((vector_size(4 * sizeof(int16_t))));
using Mask = decltype(Lanes{} < Lanes{});
constexpr uint32_t kLaneCount = sizeof(Lanes) / sizeof(double);
constexpr uint32_t kBlockSlots = 64;
static_assert(kBlockSlots % kLaneCount == 0);

// What the callback carries from one slot to the next. The step is divided anew only when the
// window has changed the frequency.
struct Tone {
    double phase;
    double frequency;
    double step;
};

// Slots are taken in blocks: first each slot's phase and amplitude in turn, reading the
// window's values for every slot; then the block's sines in vector lanes, four at a time; then
// std::sin for the rare slot whose value lies so close to a whole number that the truncation
// could tell the fast sine from it. Each value is truncated first and then clipped, which is
// the same for bounds that are whole numbers, and cheaper in whole numbers.
WIDE_CLONES
void fill(unsigned char* out, uint32_t slots, Tone& tone)
{
    double phase = tone.phase, frequency = tone.frequency, step = tone.step;
    double phases[kBlockSlots], amplitudes[kBlockSlots];
    int16_t samples[kBlockSlots];
    Mask undecided[kBlockSlots / kLaneCount];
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
        Mask anyUndecided{};
        for (uint32_t i = 0; i < count; i += kLaneCount) {
            Lanes phaseLanes, amplitudeLanes;
            std::memcpy(&phaseLanes, phases + i, sizeof phaseLanes);
            std::memcpy(&amplitudeLanes, amplitudes + i, sizeof amplitudeLanes);
            const Lanes value = fast_sine::sinPi(phaseLanes) * amplitudeLanes;
            // At 0 % both are 0, and the silence costs no more than the tone.
            const Mask near = (fast_sine::magnitude(value - fast_sine::nearest(value)) <=
                               fast_sine::bound(phaseLanes, amplitudeLanes)) &
                              (amplitudeLanes != 0);
            undecided[i / kLaneCount] = near;
            anyUndecided |= near;
            WholeLanes whole = __builtin_convertvector(value, WholeLanes);
            whole = whole < -32768 ? -32768 : whole;
            whole = whole > 32767 ? 32767 : whole;
            const auto sampleLanes = __builtin_convertvector(whole, SampleLanes);
            std::memcpy(samples + i, &sampleLanes, sizeof sampleLanes);
        }
        if (std::bit_cast<uint64_t>(__builtin_convertvector(anyUndecided, SampleLanes)) != 0)
            [[unlikely]] {
            for (uint32_t i = 0; i < count; ++i)
                if (undecided[i / kLaneCount][i % kLaneCount] != 0)
                    samples[i] = saturate(std::sin(std::numbers::pi * phases[i]) * amplitudes[i]);
        }
        // The 16 bits little-endian whatever the host's order.
        unsigned char* at = out + 2 * first;
        if (std::endian::native == std::endian::little && count == kBlockSlots) {
            std::memcpy(at, samples, sizeof samples);
        } else {
            for (uint32_t i = 0; i < count; ++i) {
                const auto sample = static_cast<uint16_t>(samples[i]);
                at[2 * i] = static_cast<unsigned char>(sample & 0xff);
                at[2 * i + 1] = static_cast<unsigned char>(sample >> 8);
            }
        }
    }
    tone = {phase, frequency, step};
}

} // namespace

void ApplyAmplitudeRule()
{
    const uint32_t product = static_cast<uint32_t>(AmplitudePercent) * uint32_t{kFullScale};
    Amplitude.store(static_cast<int32_t>(product) / 100.0, std::memory_order_relaxed);
}

uint32_t SineStreamProc(BASS_Handle, void* buffer, uint32_t length, void*)
{
    const double frequency = Frequency.load(std::memory_order_relaxed);
    Tone tone{Phase.load(std::memory_order_relaxed), frequency, frequency / SampleRate};
    fill(static_cast<unsigned char*>(buffer), length / 2, tone);
    Phase.store(tone.phase, std::memory_order_relaxed);
    return length;
}
