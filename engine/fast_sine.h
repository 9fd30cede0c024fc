// sin(pi * phase) for the generator, a few times faster than std::sin(pi * phase), and a bound
// on how far the two may differ, so that the generator can keep every slot exactly as std::sin
// makes it: where a slot's value lies within that bound of a whole number, the truncation could
// go either way, and std::sin decides.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace fast_sine {

// Taylor's series of sin(pi r) in r, to r^15: for |r| <= 1/2 the first term left out is
// (pi/2)^17 / 17! = 6.1e-12, and the series alternates, so that is the error's bound. A longer
// series would only make std::sin's turns rarer, which are one slot in 15 000 at the most
// already (200 % just below the phase's wrap, where fl(pi * phase) is off the most).
inline constexpr int kTerms = 8;
inline constexpr std::array<double, kTerms> kCoefficients = [] {
    std::array<double, kTerms> c{};
    double term = std::numbers::pi; // pi^(2k+1) / (2k+1)!, with its sign
    for (int k = 0; k < kTerms; ++k) {
        c[k] = term;
        term *= -std::numbers::pi * std::numbers::pi / ((2 * k + 2) * (2 * k + 3));
    }
    return c;
}();

// Every step below rounds to double as it goes, as the error bounds assume.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not carry excess precision");

// Two doubles at once, in one SSE2 register; GCC's vectors take the same arithmetic,
// comparisons and ?: as a double.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));

// The nearest whole number for |x| < 2^51, by the rounding of an addition, which the compiler
// may not fold away: without SSE4.1, std::nearbyint is a call.
template <typename Value>
Value nearest(Value x)
{
    constexpr double kShifter = 0x1.8p52;
    return (x + kShifter) - kShifter;
}

// The phase reduced to [-1/2, 1/2] without rounding: the multiple of 2 is exact, and each
// subtraction is of two numbers within a factor 2 of each other (Sterbenz).
// Without a branch, so that it takes Lanes as it takes a double; the series summed in pairs
// (Estrin's scheme), whose steps depend on each other four deep where Horner's are eight.
template <typename Value>
Value sinPi(Value phase)
{
    static_assert(kTerms == 8);
    Value r = phase - 2 * nearest(0.5 * phase);
    r = r > 0.5 ? 1 - r : r;
    r = r < -0.5 ? -1 - r : r;
    const auto& c = kCoefficients;
    const Value u = r * r, u2 = u * u, u4 = u2 * u2;
    const Value low = (c[0] + c[1] * u) + u2 * (c[2] + c[3] * u);
    const Value high = (c[4] + c[5] * u) + u2 * (c[6] + c[7] * u);
    return (low + u4 * high) * r;
}

// How far sinPi(phase) * amplitude may lie from std::sin(std::numbers::pi * phase) * amplitude,
// each rounded to a double. std::sin gets fl(pi_d * phase): that product is off by half a unit,
// at most 2^-53 * pi * |phase|, and pi_d from pi by 1.23e-16, so its argument is off the true
// pi * phase by at most 4.72e-16 * |phase|; sin itself moves no further than its argument.
// sinPi's series is off by 6.1e-12, the rounding of its dozen steps and std::sin's own unit add under
// 3e-15, and each product with the amplitude rounds by 2^-53 of it: 6.2e-12 holds all of that.
inline double bound(double phase, double amplitude)
{
    constexpr double kPerHalfCycle = 4.8e-16;
    constexpr double kFixed = 6.2e-12;
    return (std::fabs(phase) * kPerHalfCycle + kFixed) * std::fabs(amplitude);
}

} // namespace fast_sine
