// The conversion from the stream's 44100 Hz to the graph's rate, run offline on the real
// generator: the tone keeps its level and purity up to the top of the range, and nothing of
// its mirror image about 22050 Hz gets through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "generator.h"
#include "rate_converter.h"
#include "sine_fit.h"
#include "tone_fit.h"

namespace {

constexpr double kLevel = 16383.5; // 50 %

void generatorFill(uint8_t* buffer, uint32_t length)
{
    SineStreamProc(0, buffer, length, nullptr);
}

// `seconds` of the tone at `rate`, rendered in cycles of varying length, as a graph that
// resamples asks for them.
std::vector<float> converted(double frequency, uint32_t rate, double seconds)
{
    Phase = 0;
    Frequency = frequency;
    Amplitude = kLevel;
    auto converter = RateConverter::make(SampleRate, rate);
    EXPECT_NE(converter, nullptr);
    std::vector<float> out(2 * static_cast<size_t>(seconds * rate));
    const uint32_t cycles[] = {1024, 557, 1, 2048, 333};
    size_t done = 0;
    for (size_t i = 0; converter != nullptr && done < out.size() / 2; ++i) {
        const uint32_t frames = std::min<uint32_t>(cycles[i % 5], out.size() / 2 - done);
        converter->render(generatorFill, out.data() + 2 * done, frames);
        done += frames;
    }
    return out;
}

struct Case {
    double frequency;
    uint32_t rate;
};

class Converted : public testing::TestWithParam<Case> {};

TEST_P(Converted, KeepsTheLevelAndThePurityAndNoMirror)
{
    const auto [frequency, rate] = GetParam();
    const std::vector<float> out = converted(frequency, rate, 1.5);
    for (size_t which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "left" : "right");
        // One second, after the filters' start.
        const ToneFit fit = fitTone(channelOf(out, which), rate / 4, rate / 4 + rate, frequency,
                                    SampleRate - frequency, rate);
        EXPECT_NEAR(20 * std::log10(fit.level / kLevel), 0.0, 0.01);
        // The 16-bit slots themselves reach 91 dB.
        EXPECT_GE(fit.sinad, 90.0);
        EXPECT_LE(fit.mirror, -90.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RateConverter, Converted,
    testing::Values(Case{20, 48000}, Case{1000, 48000}, Case{10000, 48000}, Case{18000, 48000},
                    Case{20000, 48000}, Case{21500, 48000}, Case{22000, 48000},
                    Case{22000, 96000}, Case{22000, 88200}, Case{1000, 192000},
                    Case{1000, 32000}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::to_string(static_cast<int>(info.param.frequency)) + "HzAt" +
               std::to_string(info.param.rate);
    });

// On a graph at the stream's own rate every slot passes as it is, only as a float.
TEST(RateConverter, AtTheStreamsRateEverySlotPassesUnchanged)
{
    const std::vector<float> out = converted(1000, SampleRate, 0.5);
    Phase = 0;
    std::vector<int16_t> slots(out.size());
    SineStreamProc(0, slots.data(), static_cast<uint32_t>(slots.size() * sizeof(int16_t)), nullptr);
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
        differing += out[i] * 32768.0f != static_cast<float>(slots[i]);
    EXPECT_EQ(differing, 0u);
}

TEST(RateConverter, RefusesARateThatItCannotReach)
{
    EXPECT_EQ(RateConverter::make(SampleRate, 47999), nullptr);
}

} // namespace
