// The conversion to a 48000 Hz graph, per second of sound: with the tone, and in the silence
// after it, where the half-band filter's states decay towards zero. Both run side by side in one
// run, so that a machine's noise hits them alike; the silence must cost no more than the tone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "generator.h"
#include "rate_converter.h"

namespace {

constexpr uint32_t kGraphRate = 48000;
constexpr uint32_t kCycleFrames = 1024;

void generatorFill(uint8_t* buffer, uint32_t length)
{
    SineStreamProc(0, buffer, length, nullptr);
}

void render(RateConverter& converter, std::vector<float>& out, double seconds)
{
    for (double done = 0; done < seconds * kGraphRate; done += kCycleFrames)
        converter.render(generatorFill, out.data(), kCycleFrames);
}

// A 20 kHz tone at 50 %, then `silentSeconds` at 0 % before the measured cycles begin, and the
// measured cycles at the level that was last set.
void BM_Conversion(benchmark::State& state, double silentSeconds, double measuredAmplitude)
{
    Phase = 0;
    Frequency = 20000.0;
    Amplitude = 16383.5;
    auto converter = RateConverter::make(SampleRate, kGraphRate);
    std::vector<float> out(2 * kCycleFrames);
    render(*converter, out, 1.0);
    Amplitude = 0.0;
    render(*converter, out, silentSeconds);
    Amplitude = measuredAmplitude;
    for (auto _ : state) {
        converter->render(generatorFill, out.data(), kCycleFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Milliseconds of work for each second of sound.
    state.counters["ms_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCycleFrames / kGraphRate * 1e-3,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_Conversion, tone, 0.0, 16383.5);
BENCHMARK_CAPTURE(BM_Conversion, silence_1s_after_a_tone, 1.0, 0.0);
BENCHMARK_CAPTURE(BM_Conversion, silence_10s_after_a_tone, 10.0, 0.0);

} // namespace

BENCHMARK_MAIN();
