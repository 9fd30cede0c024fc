// Judging a sine without its samples: a made-up 48000 Hz recording of a tone that steps up by
// 10 Hz, whole, with a quantum lost, and with a phase that jumps at the step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "sine_fit.h"

namespace {

constexpr double kRate = 48000;
constexpr size_t kStep = 48000;  // frames of 1000 Hz, then 1010 Hz
constexpr size_t kLength = 96000;
constexpr double kPeak = 16383.5;

// A stereo recording, 16-bit; `phaseJump` radians added to the phase from the step on.
std::vector<int16_t> recording(double phaseJump)
{
    std::vector<int16_t> slots;
    double phase = 0;
    for (size_t n = 0; n < kLength; ++n) {
        const double sample = std::trunc(kPeak * std::sin(phase + (n >= kStep ? phaseJump : 0)));
        slots.push_back(static_cast<int16_t>(sample));
        slots.push_back(static_cast<int16_t>(sample));
        phase += 2 * std::numbers::pi * (n < kStep ? 1000.0 : 1010.0) / kRate;
    }
    return slots;
}

struct Case {
    const char* name;
    std::function<std::vector<int16_t>()> make;
    size_t step; // where the recording steps
    bool jumps;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class SineJudgement : public testing::TestWithParam<Case> {};

TEST_P(SineJudgement, FindsTheStepAndTheToneAndNoJumpButWhereTheSoundJumps)
{
    const std::vector<double> x = channelOf(GetParam().make(), 0);
    const double before = recurrenceFor(1000, kRate), after = recurrenceFor(1010, kRate);
    const size_t step = changeOf(x, 1000, x.size(), before, after);
    EXPECT_NEAR(static_cast<double>(step), static_cast<double>(GetParam().step), 48);
    EXPECT_NEAR(frequencyOf(fitRecurrence(x, 1000, step - 2400), kRate), 1000, 1000 * 1e-6);
    EXPECT_NEAR(frequencyOf(fitRecurrence(x, step + 2400, x.size()), kRate), 1010, 1010 * 1e-6);
    EXPECT_NEAR(fitAmplitude(x, 1000, 20000, 1000, kRate), kPeak, 1);
    std::vector<size_t> jumps = jumpsOf(x, 1000, step, before, 1);
    for (size_t jump : jumpsOf(x, step, x.size(), after, 1))
        jumps.push_back(jump);
    EXPECT_EQ(!jumps.empty(), GetParam().jumps) << jumps.size() << " jumps";
}

INSTANTIATE_TEST_SUITE_P(
    SineFit, SineJudgement,
    testing::Values(Case{"Whole", [] { return recording(0); }, kStep, false},
                    Case{"AQuantumLost",
                         [] {
                             auto r = recording(0);
                             r.erase(r.begin() + 2 * 20000, r.begin() + 2 * 20512);
                             return r;
                         },
                         kStep - 512, true},
                    Case{"APhaseJumpOfAFifthOfARadianAtTheStep", [] { return recording(0.2); },
                         kStep, true}));

} // namespace
