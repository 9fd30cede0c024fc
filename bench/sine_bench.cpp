// The callback's cost per 16-bit slot, and its share of one core when it feeds a 44100 Hz
// stereo stream (88200 slots a second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "generator.h"

namespace {

constexpr uint32_t kBufferBytes = 4096;
constexpr double kSlotsPerSecond = 2.0 * SampleRate;

void reportPerSlot(benchmark::State& state, double slots)
{
    const double total = slots * static_cast<double>(state.iterations());
    state.counters["ns_per_slot"] =
        benchmark::Counter(total / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] = benchmark::Counter(
        total / kSlotsPerSecond / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// From `start`, reset for every buffer, so the whole run stays at that phase.
void BM_SineStreamProc(benchmark::State& state, double start)
{
    std::vector<unsigned char> buffer(kBufferBytes);
    Frequency = 1000.0;
    Amplitude = 16383.5;
    for (auto _ : state) {
        Phase = start;
        benchmark::DoNotOptimize(SineStreamProc(0, buffer.data(), kBufferBytes, nullptr));
        benchmark::ClobberMemory();
    }
    reportPerSlot(state, kBufferBytes / 2);
}
BENCHMARK_CAPTURE(BM_SineStreamProc, phase_0, 0.0);
// The largest phase the generator reaches before it takes 2^20 off.
BENCHMARK_CAPTURE(BM_SineStreamProc, phase_below_2e20, PhaseWrap - 40.0);

// What the sine alone costs where an unbounded phase would be after long play: 4e7 half
// cycles is a 22 kHz tone after 15 minutes, 1e9 a 1 kHz tone after 6 days.
void BM_SinOfPhase(benchmark::State& state, double start)
{
    const double step = 1000.0 / SampleRate;
    double phase = start;
    for (auto _ : state) {
        for (uint32_t slot = 0; slot < kBufferBytes / 2; ++slot) {
            benchmark::DoNotOptimize(std::sin(std::numbers::pi * phase));
            phase += step;
        }
        phase = start;
    }
    reportPerSlot(state, kBufferBytes / 2);
}
BENCHMARK_CAPTURE(BM_SinOfPhase, phase_0, 0.0);
BENCHMARK_CAPTURE(BM_SinOfPhase, phase_2e20, PhaseWrap);
BENCHMARK_CAPTURE(BM_SinOfPhase, phase_4e7, 4.0e7);
BENCHMARK_CAPTURE(BM_SinOfPhase, phase_1e9, 1.0e9);

} // namespace

BENCHMARK_MAIN();
