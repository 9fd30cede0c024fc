/*
 * Checks the tone callback and the amplitude rule by exact sample values, byte for byte. Most
 * tests go through one helper that stores phase, frequency and amplitude in the generator's
 * globals, runs the callback once and decodes its bytes; the results are compared with literals or
 * with the sine worked out again in the test. The globals outlive a test, so each test sets those
 * its result depends on before it calls the generator. Phase counts in units of pi: a slot moves
 * it on by frequency / SampleRate, and 2 is a full period.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "generator.h"

namespace {

// Runs the callback on a plain buffer from the given state and returns the slots it wrote.
std::vector<int16_t> generate(double phase, double frequency, double amplitude, size_t slots)
{
    Phase = phase;
    Frequency = frequency;
    Amplitude = amplitude;
    std::vector<unsigned char> bytes(2 * slots);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(SineStreamProc(0, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr),
              bytes.size());
    std::vector<int16_t> samples(slots);
    // Low byte first; the narrowing brings back the sign: 0x72, 0xFB gives 0xFB72, which is -1166.
    for (size_t i = 0; i < slots; ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return samples;
}

struct FirstSlots {
    // Becomes part of the test's name, so it must be unique within the suite and free of blanks
    // and punctuation.
    const char* name;
    double phase;
    double frequency;
    double amplitude;
    // Its length also sets how many slots are generated.
    std::vector<int16_t> expected;
};

// GoogleTest finds this by the argument's type and shows its text for the parameter instead of raw
// bytes.
void PrintTo(const FirstSlots& c, std::ostream* os)
{
    *os << c.name;
}

class FirstSlotsTest : public testing::TestWithParam<FirstSlots> {};

TEST_P(FirstSlotsTest, MatchesTheSineSlotBySlot)
{
    const FirstSlots& c = GetParam();
    EXPECT_EQ(generate(c.phase, c.frequency, c.amplitude, c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Generator, FirstSlotsTest,
    testing::Values(
        FirstSlots{"Default1000Hz50Percent", 0.0, 1000.0, 16383.5,
                   {0, 1166, 2326, 3474, 4605, 5713, 6791, 7835}},
        FirstSlots{"NegativeFrequencyRunsBackwards", 0.0, -1000.0, 16383.5,
                   {0, -1166, -2326, -3474, -4605, -5713, -6791, -7835}},
        FirstSlots{"ZeroFrequencyHoldsALevel", 0.25, 0.0, 16383.5,
                   {11584, 11584, 11584, 11584, 11584, 11584}},
        FirstSlots{"ZeroFrequencyAtWholePhaseIsSilent", 3.0, 0.0, 32767.0, {0, 0, 0, 0}},
        FirstSlots{"ZeroAmplitudeIsSilent", 0.3, 1000.0, 0.0, {0, 0, 0, 0}},
        FirstSlots{"NegativeAmplitudeInverts", 0.0, 1000.0, -16383.5,
                   {0, -1166, -2326, -3474, -4605, -5713, -6791, -7835}}),
    [](const auto& info) { return info.param.name; });

struct Crest {
    double frequency;
    double amplitude;
    int16_t highest;
    int16_t lowest;
};

void PrintTo(const Crest& c, std::ostream* os)
{
    *os << c.frequency << " Hz, amplitude " << c.amplitude;
}

class CrestTest : public testing::TestWithParam<Crest> {};

// One second of each tone: its highest and lowest sample.
TEST_P(CrestTest, PeaksOfOneSecond)
{
    const Crest& c = GetParam();
    // Two slots for each tick of SampleRate make a second: at 1000 Hz the phase moves on by 2000,
    // which is 1000 periods.
    const auto samples = generate(0.0, c.frequency, c.amplitude, 2 * SampleRate);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_EQ(*high, c.highest);
    EXPECT_EQ(*low, c.lowest);
}

// A peak reaches full scale only if a slot falls on phase 0.5. 441 Hz steps by 0.01 and hits it at
// slot 50; 300 Hz steps by 1/147, comes no nearer than 73/147, and 32765.1 is cut to 32765.
INSTANTIATE_TEST_SUITE_P(Generator, CrestTest,
                         testing::Values(Crest{441.0, 32767.0, 32767, -32767},
                                         Crest{1000.0, 32767.0, 32766, -32766},
                                         Crest{300.0, 32767.0, 32765, -32765},
                                         // 200 %: crests clip at full scale.
                                         Crest{1000.0, 65534.0, 32767, -32768}));

TEST(Generator, BeyondFullScaleEverySampleKeepsTheSignOfTheSine)
{
    const double amplitude = 65534.0;
    const double step = 1000.0 / SampleRate;
    const auto samples = generate(0.0, 1000.0, amplitude, 4410);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double exact = std::trunc(std::sin(std::numbers::pi * (i * step)) * amplitude);
        // Clamped, not wrapped: 40000 cast to 16 bits would turn into -25536, a jump to the other
        // side of the wave.
        const double expected = std::clamp(exact, -32768.0, 32767.0);
        ASSERT_EQ(samples[i], expected) << "slot " << i;
    }
}

TEST(Generator, WritesWholeSlotsOnlyAndAlwaysReturnsTheLength)
{
    for (uint32_t length : {0u, 1u, 2u, 7u, 4096u, 4097u}) {
        // Four spare bytes past the length show a write beyond the end.
        std::vector<unsigned char> bytes(length + 4, 0xAB);
        Phase = 0.25;
        Frequency = 0.0;
        Amplitude = 16383.5;
        EXPECT_EQ(SineStreamProc(0, bytes.data(), length, nullptr), length);
        // An odd last byte stays untouched though the return value counts it: length 7 writes 6
        // bytes and returns 7.
        const uint32_t written = length / 2 * 2;
        for (uint32_t i = 0; i < bytes.size(); ++i) {
            // sin(pi / 4) * 16383.5 is 11584.9, cut to 11584 or 0x2D40, low byte first.
            if (i < written)
                ASSERT_EQ(bytes[i], i % 2 == 0 ? 0x40 : 0x2D) << length << " byte " << i;
            else
                ASSERT_EQ(bytes[i], 0xAB) << length << " byte " << i;
        }
    }
}

TEST(Generator, AFrequencyChangeContinuesFromTheCurrentPhase)
{
    generate(0.0, 1000.0, 16383.5, 3);
    Frequency = 2000.0;
    unsigned char slot[2];
    SineStreamProc(0, slot, sizeof slot, nullptr);
    // Three steps of the old frequency and one of the new; a restarted phase would hold only the
    // last. The comparison allows for rounding, as these steps are not exact in binary.
    EXPECT_DOUBLE_EQ(Phase.load(), 3 * 1000.0 / SampleRate + 2000.0 / SampleRate);
}

struct WrapCase {
    double frequency;
    double start;
    double end;
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz from " << c.start;
}

class PhaseWrapTest : public testing::TestWithParam<WrapCase> {};

// A step of 1/4 is exact, so the phase before and after 2^20 can be checked to the bit.
TEST_P(PhaseWrapTest, TakesOffTwoToTheTwentiethOnceReachedAndStaysOnTheSine)
{
    const WrapCase& c = GetParam();
    const double amplitude = 32767.0;
    const double step = c.frequency / SampleRate;
    // Twenty steps of 1/4 move the phase by 5, so it reaches the limit at slot 10 and ends 2.5
    // past it.
    const auto samples = generate(c.start, c.frequency, amplitude, 20);
    EXPECT_EQ(Phase.load(), c.end);

    double unwrapped = c.start;
    for (size_t i = 0; i < samples.size(); ++i, unwrapped += step) {
        // The limit itself already wraps: slot 10 is taken at phase 0. 2^20 is a whole number of
        // periods, so the tone goes on without a jump.
        const double phase = std::abs(unwrapped) < PhaseWrap
                                 ? unwrapped
                                 : unwrapped - std::copysign(PhaseWrap, unwrapped);
        EXPECT_EQ(samples[i], std::trunc(std::sin(std::numbers::pi * phase) * amplitude))
            << "slot " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Generator, PhaseWrapTest,
                         testing::Values(WrapCase{11025.0, PhaseWrap - 2.5, 2.5},
                                         WrapCase{-11025.0, -PhaseWrap + 2.5, -2.5}));

struct AmplitudeRule {
    int32_t percent;
    double amplitude;
};

void PrintTo(const AmplitudeRule& c, std::ostream* os)
{
    *os << c.percent << " %";
}

class AmplitudeRuleTest : public testing::TestWithParam<AmplitudeRule> {};

TEST_P(AmplitudeRuleTest, DerivesThePeakFromThePercentage)
{
    AmplitudePercent = GetParam().percent;
    ApplyAmplitudeRule();
    // Exact equality holds the rule to one rounding, that of the integer product divided by 100.0:
    // 5 * 32767 = 163835 gives 1638.35.
    EXPECT_EQ(Amplitude.load(), GetParam().amplitude);
}

INSTANTIATE_TEST_SUITE_P(
    Generator, AmplitudeRuleTest,
    testing::Values(AmplitudeRule{50, 16383.5}, AmplitudeRule{100, 32767.0},
                    AmplitudeRule{5, 1638.35}, AmplitudeRule{-50, -16383.5},
                    AmplitudeRule{0, 0.0}, AmplitudeRule{200, 65534.0},
                    // 100000 * 32767 wraps in 32 bits to -1018267296.
                    AmplitudeRule{100000, -1018267296 / 100.0},
                    AmplitudeRule{INT32_MIN, INT32_MIN / 100.0}));

} // namespace
