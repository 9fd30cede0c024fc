// The conversion's stages one by one, each per second of sound on a 48000 Hz graph: the fill
// function in pulls of 64 frames, the half-band filter on them, and the second stage from
// 88200 to 48000 Hz in cycles of 1024 frames, by our polyphase filter and, beside it, by
// zita-resampler as the library set it up before (it still converts the rates that the
// polyphase filter does not take). bench/conversion_bench runs them together.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <zita-resampler/resampler.h>

#include "generator.h"
#include "halfband_upsampler.h"
#include "polyphase_resampler.h"

namespace {

constexpr uint32_t kPullFrames = 64;
constexpr uint32_t kGraphRate = 48000;
constexpr uint32_t kCycleFrames = 1024;
constexpr uint32_t kDoubled = 2 * SampleRate;

// Milliseconds of work for each second of sound, `frames` of it at `rate` an iteration.
void reportPerSecond(benchmark::State& state, double frames, double rate)
{
    state.counters["ms_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * frames / rate * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void startTone()
{
    Phase = 0;
    Frequency = 20000.0;
    Amplitude = 16383.5;
}

void BM_Fill(benchmark::State& state)
{
    startTone();
    std::vector<int16_t> slots(2 * kPullFrames);
    for (auto _ : state) {
        SineStreamProc(0, slots.data(), static_cast<uint32_t>(slots.size() * 2), nullptr);
        benchmark::ClobberMemory();
    }
    reportPerSecond(state, kPullFrames, SampleRate);
}
BENCHMARK(BM_Fill);

void BM_Halfband(benchmark::State& state)
{
    startTone();
    std::vector<int16_t> slots(2 * kPullFrames);
    SineStreamProc(0, slots.data(), static_cast<uint32_t>(slots.size() * 2), nullptr);
    std::vector<float> doubled(4 * kPullFrames);
    HalfbandUpsampler upsampler;
    for (auto _ : state) {
        upsampler.process(slots.data(), doubled.data(), kPullFrames);
        benchmark::ClobberMemory();
    }
    reportPerSecond(state, kPullFrames, SampleRate);
}
BENCHMARK(BM_Halfband);

// A doubled 20 kHz tone, long enough to feed any cycle.
std::vector<float> doubledTone()
{
    std::vector<float> frames(2 * 4 * kCycleFrames);
    for (size_t n = 0; n < frames.size() / 2; ++n)
        frames[2 * n] = frames[2 * n + 1] =
            0.5f * static_cast<float>(std::sin(2 * M_PI * 20000.0 * n / kDoubled));
    return frames;
}

void BM_SecondStagePolyphase(benchmark::State& state)
{
    const std::vector<float> in = doubledTone();
    std::vector<float> out(2 * kCycleFrames);
    auto resampler = PolyphaseResampler::make(kDoubled, kGraphRate);
    for (auto _ : state) {
        uint32_t done = 0, offset = 0;
        while (done < kCycleFrames) {
            uint32_t taken = 0;
            done += resampler->process(in.data() + 2 * offset, 2 * kCycleFrames - offset, taken,
                                       out.data() + 2 * done, kCycleFrames - done);
            offset += taken;
        }
        benchmark::ClobberMemory();
    }
    reportPerSecond(state, kCycleFrames, kGraphRate);
}
BENCHMARK(BM_SecondStagePolyphase);

// 9 taps on either side at 48000 Hz, cut at 88200 / 48000 of that rate's half: as before.
void BM_SecondStageZita(benchmark::State& state)
{
    std::vector<float> in = doubledTone();
    std::vector<float> out(2 * kCycleFrames);
    Resampler resampler;
    resampler.setup(kDoubled, kGraphRate, 2, 9, static_cast<double>(kDoubled) / kGraphRate);
    for (auto _ : state) {
        resampler.inp_data = in.data();
        resampler.inp_count = static_cast<unsigned>(in.size() / 2);
        resampler.out_data = out.data();
        resampler.out_count = kCycleFrames;
        resampler.process();
        benchmark::ClobberMemory();
    }
    reportPerSecond(state, kCycleFrames, kGraphRate);
}
BENCHMARK(BM_SecondStageZita);

} // namespace

BENCHMARK_MAIN();
