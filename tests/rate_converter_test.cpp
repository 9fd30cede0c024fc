// The conversion from the stream's 44100 Hz to the graph's rate, run offline on the real
// generator: the tone keeps its level and purity up to the top of the range, and nothing of
// its mirror image about 22050 Hz gets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "generator.h"
#include "halfband_upsampler.h"
#include "little_endian.h"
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
                    // 32100 Hz, the mirror, folds to 100 Hz here.
                    Case{12000, 32000}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::to_string(static_cast<int>(info.param.frequency)) + "HzAt" +
               std::to_string(info.param.rate);
    });

// The stream's bytes are little-endian on every host, as its format says: 0x1234 as 34 12, -2
// as FE FF; the floats are the host's own.
TEST(RateConverter, ReadsTheStreamsBytesAsLittleEndianOnEveryHost)
{
    auto converter = RateConverter::make(SampleRate, SampleRate);
    ASSERT_NE(converter, nullptr);
    std::vector<float> out(4);
    converter->render(
        [](uint8_t* buffer, uint32_t length) {
            const uint8_t frame[] = {0x34, 0x12, 0xFE, 0xFF};
            for (uint32_t i = 0; i < length; ++i)
                buffer[i] = frame[i % sizeof frame];
        },
        out.data(), 2);
    const float left = 0x1234 / 32768.0f, right = -2 / 32768.0f;
    EXPECT_EQ(out, (std::vector<float>{left, right, left, right}));
}

// On a graph at the stream's own rate every slot passes as it is, only as a float.
TEST(RateConverter, AtTheStreamsRateEverySlotPassesUnchanged)
{
    const std::vector<float> out = converted(1000, SampleRate, 0.5);
    Phase = 0;
    std::vector<int16_t> slots(out.size());
    SineStreamProc(0, slots.data(), static_cast<uint32_t>(slots.size() * sizeof(int16_t)), nullptr);
    decodeLittleEndian(slots);
    size_t differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
        differing += out[i] * 32768.0f != static_cast<float>(slots[i]);
    EXPECT_EQ(differing, 0u);
}

// Rates whose ratio zita-resampler's fixed filters cannot take: its variable-ratio resampler.
class ConvertedAtAnyRatio : public testing::TestWithParam<uint32_t> {};

TEST_P(ConvertedAtAnyRatio, KeepsTheLevelAndThePurity)
{
    const uint32_t rate = GetParam();
    const std::vector<float> out = converted(1000, rate, 1.5);
    const ToneFit fit =
        fitTone(channelOf(out, 0), rate / 4, rate / 4 + rate, 1000, SampleRate - 1000, rate);
    std::cout << rate << " Hz: level " << 20 * std::log10(fit.level / kLevel) << " dB, SINAD "
              << fit.sinad << " dB\n";
    EXPECT_NEAR(20 * std::log10(fit.level / kLevel), 0.0, 0.01);
    EXPECT_GE(fit.sinad, 90.0);
}

INSTANTIATE_TEST_SUITE_P(RateConverter, ConvertedAtAnyRatio,
                         testing::Values(768000, 705600, 47999, 48001, 44056, 8000),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                             return "At" + std::to_string(info.param);
                         });

// Every rate that PipeWire lets a graph run at.
TEST(RateConverter, ReachesEveryRateFrom8000To768000Hz)
{
    std::vector<uint32_t> refused;
    for (uint32_t rate = 8000; rate <= 768000; rate += rate < 200000 ? 97 : 1999)
        if (RateConverter::make(SampleRate, rate) == nullptr)
            refused.push_back(rate);
    if (RateConverter::make(SampleRate, 768000) == nullptr)
        refused.push_back(768000);
    EXPECT_TRUE(refused.empty()) << refused.size() << " refused, the first " << refused.front();
}

// A loud high tone rings above full scale in the filters as it starts, and above 100 % the
// generator's slots clip into a wave whose band-limited form overshoots by some dB: no frame may
// leave full scale, and up to 100 % the tone keeps its level and purity.
TEST(RateConverter, NoFrameLeavesFullScaleAtAnyLevel)
{
    for (const int percent : {50, 100, 200}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        for (const double frequency : {20000.0, 15000.0}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(frequency)) + " Hz");
            Phase = 0;
            Frequency = frequency;
            AmplitudePercent = percent;
            ApplyAmplitudeRule();
            auto converter = RateConverter::make(SampleRate, 48000);
            ASSERT_NE(converter, nullptr);
            std::vector<float> out(2 * 72000);
            converter->render(generatorFill, out.data(), 72000);
            const auto [low, high] = std::minmax_element(out.begin(), out.end());
            EXPECT_GE(*low, -1.0f);
            EXPECT_LE(*high, 1.0f);
            if (percent > 100)
                continue;
            const double level = Amplitude; // in the slots' units, as channelOf gives
            const ToneFit fit = fitTone(channelOf(out, 0), 12000, 60000, frequency,
                                        SampleRate - frequency, 48000);
            EXPECT_NEAR(20 * std::log10(fit.level / level), 0.0, 0.01);
            EXPECT_GE(fit.sinad, 90.0);
        }
    }
}

// In the silence after a tone the filter's states decay towards zero: none may become a
// subnormal number, which costs many times a normal one, and after a while all are zero.
TEST(HalfbandUpsampler, AfterAToneItsStatesReachZeroWithoutASubnormalOnTheWay)
{
    HalfbandUpsampler upsampler;
    Phase = 0;
    Frequency = 20000;
    Amplitude = 32767;
    std::vector<int16_t> in(2 * 64);
    std::vector<float> out(4 * 64);
    size_t subnormal = 0;
    for (int call = 0; call < 10 * 44100 / 64; ++call) {
        if (call == 689) // one second of the tone, then silence
            Amplitude = 0;
        SineStreamProc(0, in.data(), static_cast<uint32_t>(in.size() * sizeof(int16_t)), nullptr);
        decodeLittleEndian(in);
        upsampler.process(in.data(), out.data(), 64);
        const float smallest = upsampler.smallestState();
        subnormal += smallest != 0 && smallest < std::numeric_limits<float>::min();
    }
    EXPECT_EQ(subnormal, 0u) << "calls that left a subnormal state";
    EXPECT_EQ(upsampler.smallestState(), 0.0);
}

} // namespace
