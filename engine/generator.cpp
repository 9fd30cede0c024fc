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

    // One slot on, at the frequency that the window holds for this slot.
    void advance(double now)
    {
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
};

// Slots `from` to `to`: their phases and amplitudes, reading the window's values for each.
[[gnu::always_inline]] inline void takeOneByOne(Tone& tone, double* phases, double* amplitudes,
                                                uint32_t from, uint32_t to)
{
    Tone now = tone; // a copy, so that no slot stores to the caller's
    for (uint32_t i = from; i < to; ++i) {
        amplitudes[i] = Amplitude.load(std::memory_order_relaxed);
        phases[i] = now.phase;
        now.advance(Frequency.load(std::memory_order_relaxed));
    }
    tone = now;
}

// The phases and amplitudes of a block's slots.
BASELINE_VERSION
void takePhases(Tone& tone, double* phases, double* amplitudes, uint32_t count)
{
    takeOneByOne(tone, phases, amplitudes, 0, count);
}

#ifdef WIDE_VERSION
constexpr uint32_t kRunSlots = 16;
static_assert(kRunSlots % kLaneCount == 0);

[[gnu::always_inline]] inline bool anyLane(Mask mask)
{
    mask |= __builtin_shufflevector(mask, mask, 2, 3, 0, 1);
    mask |= __builtin_shufflevector(mask, mask, 1, 0, 3, 2);
    return mask[0] != 0;
}

// The phases of kRunSlots slots at one step, written to `phases`, without waiting for each add:
// within one binade every add of the step, rounded, adds the same amount, so the run is guessed
// as the phase plus whole multiples of that, and taken only where each of its phases is exactly
// the one before plus the step, rounded, and none wraps; the same phases as one add after
// another, then. (The comparison takes -0 for +0, which no slot and no later phase tells
// apart.) Returns false, and leaves the tone as it was, where one is not.
[[gnu::always_inline]] inline bool advanceRun(Tone& tone, double* phases)
{
    constexpr uint32_t kVectors = kRunSlots / kLaneCount;
    const double phase = tone.phase, step = tone.step;
    const double increment = (phase + step) - phase;
    const Lanes offsets = {0, 1, 2, 3};
    // Each slot's next phase is read from the lanes that hold the next slot's own, so that the
    // check compares the very values written. The first is the phase plus 0: itself, or +0 for
    // -0.
    Lanes run[kVectors + 1];
    for (uint32_t k = 0; k <= kVectors; ++k)
        run[k] = phase + (offsets + static_cast<double>(k * kLaneCount)) * increment;
    Mask inexact{};
    for (uint32_t k = 0; k < kVectors; ++k) {
        const Lanes next = __builtin_shufflevector(run[k], run[k + 1], 1, 2, 3, 4);
        inexact |= (run[k] + step != next) | (next >= PhaseWrap) | (next <= -PhaseWrap);
    }
    if (anyLane(inexact))
        return false;
    std::memcpy(phases, run, kRunSlots * sizeof(double));
    tone.phase = run[kVectors][0];
    return true;
}

// The same, the phases a run at a time where the frequency holds over the run, and one by one
// where it changes or the run is not exact. Only in AVX2's lanes: in SSE2's, the run costs
// more than the adds that it spares.
WIDE_VERSION
void takePhases(Tone& tone, double* phases, double* amplitudes, uint32_t count)
{
    uint32_t i = 0;
    for (; i + kRunSlots <= count; i += kRunSlots) {
        // Told by their bits: a -0 for +0 only takes the slots one by one.
        const auto held = std::bit_cast<uint64_t>(tone.frequency);
        double frequencies[kRunSlots];
        uint64_t changed = 0;
        for (uint32_t j = 0; j < kRunSlots; ++j) {
            amplitudes[i + j] = Amplitude.load(std::memory_order_relaxed);
            frequencies[j] = Frequency.load(std::memory_order_relaxed);
            changed |= std::bit_cast<uint64_t>(frequencies[j]) ^ held;
        }
        if (changed == 0 && advanceRun(tone, phases + i))
            continue;
        for (uint32_t j = 0; j < kRunSlots; ++j) {
            phases[i + j] = tone.phase;
            tone.advance(frequencies[j]);
        }
    }
    takeOneByOne(tone, phases, amplitudes, i, count);
}
#endif

// Slots are taken in blocks: first each slot's phase and amplitude, reading the window's values
// for every slot; then the block's sines in vector lanes, four at a time; then std::sin for the
// rare slot whose value lies so close to a whole number that the truncation could tell the fast
// sine from it. Each value is truncated first and then clipped, which is the same for bounds
// that are whole numbers, and cheaper in whole numbers.
WIDE_CLONES
void fill(unsigned char* out, uint32_t slots, Tone& tone)
{
    double phases[kBlockSlots], amplitudes[kBlockSlots];
    int16_t samples[kBlockSlots];
    Mask undecided[kBlockSlots / kLaneCount];
    for (uint32_t first = 0; first < slots; first += kBlockSlots) {
        const uint32_t count = std::min(kBlockSlots, slots - first);
        takePhases(tone, phases, amplitudes, count);
        // The lanes past the count take a phase and an amplitude of 0 and are not written.
        for (uint32_t i = count; i % kLaneCount != 0; ++i)
            phases[i] = amplitudes[i] = 0;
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
            WholeLanes whole = __builtin_convertvector(value, WholeLanes);
            whole = whole < -32768 ? -32768 : whole;
            whole = whole > 32767 ? 32767 : whole;
            const auto sampleLanes = __builtin_convertvector(whole, SampleLanes);
            std::memcpy(samples + i, &sampleLanes, sizeof sampleLanes);
        }
        // Gathered after the loop: kept through it, the SSE2 build spills it at every turn.
        Mask anyUndecided{};
        for (uint32_t i = 0; i < count; i += kLaneCount)
            anyUndecided |= undecided[i / kLaneCount];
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
