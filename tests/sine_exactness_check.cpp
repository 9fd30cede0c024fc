// The generator against std::sin over 10^9 slots across its whole range: tones of every whole
// frequency from -44100 to 44100 Hz, every level from -200 to 200 %, from phases spread over
// the whole span before the wrap. Prints the first slot that differs, or the first phase at the
// end of a block, and fails then.
//   sine_exactness_check [SLOTS]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "generator.h"
#include "little_endian.h"
#include "reference_sine.h"

namespace {

// A fixed sequence, so that a failure comes again in the next run.
uint64_t next(uint64_t& state)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000ULL;
    constexpr uint32_t kBlockSlots = 8192;
    std::vector<int16_t> slots(kBlockSlots);
    uint64_t state = 1, differing = 0, done = 0;
    for (; done < total; done += kBlockSlots) {
        const double frequency = static_cast<double>(next(state) % 88201) - 44100.0;
        AmplitudePercent = static_cast<int32_t>(next(state) % 401) - 200;
        ApplyAmplitudeRule();
        const double start = (static_cast<double>(next(state)) / (1ULL << 53) * 2 - 1) * PhaseWrap;
        Phase = start;
        Frequency = frequency;
        SineStreamProc(0, slots.data(), 2 * kBlockSlots, nullptr);
        decodeLittleEndian(slots.data(), kBlockSlots);
        double phase = start;
        const double amplitude = Amplitude;
        for (uint32_t slot = 0; slot < kBlockSlots; ++slot) {
            const int16_t want = referenceSlot(phase, amplitude);
            if (slots[slot] != want && differing++ == 0)
                std::printf("differs: %.17g Hz, amplitude %.17g, phase %.17g: %d where std::sin "
                            "gives %d\n", frequency, amplitude, phase, slots[slot], want);
            phase = referenceNextPhase(phase, frequency);
        }
        if (Phase != phase && differing++ == 0)
            std::printf("differs: %.17g Hz from phase %.17g: phase %.17g after the block where "
                        "one add after another gives %.17g\n", frequency, start, Phase.load(),
                        phase);
    }
    std::printf("%llu slots compared, %llu differ\n", static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(differing));
    return differing == 0 ? 0 : 1;
}
