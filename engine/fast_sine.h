// sin(pi * phase) for the generator, a few times faster than std::sin(pi * phase), and a bound
// on how far the two may differ, so that the generator can keep every slot exactly as std::sin
// makes it: where a slot's value lies within that bound of a whole number, the truncation could
// go either way, and std::sin decides.
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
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

// Every step below rounds to double as it goes, as the error bounds assume; where the compiler
// fuses a product and a sum into one step (FMA), that step rounds once instead of twice, and
// stays within them.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not carry excess precision");

// Four doubles at a time: one AVX2 register, or two SSE2 ones. GCC's vectors take the same
// arithmetic and comparisons as a double. Every function here is inlined always, so that no
// vector is passed by value between code built for SSE2 and for AVX2.
using Lanes = double __attribute__((vector_size(4 * sizeof(double))));
using Bits = int64_t __attribute__((vector_size(4 * sizeof(int64_t))));

inline constexpr double kShifter = 0x1.8p52;

[[gnu::always_inline]] inline Lanes magnitude(Lanes x)
{
    return std::bit_cast<Lanes>(std::bit_cast<Bits>(x) & INT64_MAX);
}

// The nearest whole number for |x| < 2^51, by the rounding of an addition, which the compiler
// may not fold away: without SSE4.1 there is no instruction for it.
[[gnu::always_inline]] inline Lanes nearest(Lanes x)
{
    return (x + kShifter) - kShifter;
}

// sin(pi * phase) = (-1)^n sin(pi r) with n the nearest whole number and r = phase - n in
// [-1/2, 1/2], which is exact. The sum's last bit is n's parity. The series is summed in pairs
// (Estrin's scheme), whose steps depend on each other four deep where Horner's are eight.
[[gnu::always_inline]] inline Lanes sinPi(Lanes phase)
{
    static_assert(kTerms == 8);
    const Lanes shifted = phase + kShifter;
    const Lanes r = phase - (shifted - kShifter);
    const Bits sign = std::bit_cast<Bits>(shifted) << 63;
    const auto& c = kCoefficients;
    const Lanes u = r * r, u2 = u * u, u4 = u2 * u2;
    const Lanes low = (c[0] + c[1] * u) + u2 * (c[2] + c[3] * u);
    const Lanes high = (c[4] + c[5] * u) + u2 * (c[6] + c[7] * u);
    return std::bit_cast<Lanes>(std::bit_cast<Bits>((low + u4 * high) * r) ^ sign);
}

// How far sinPi(phase) * amplitude may lie from std::sin(std::numbers::pi * phase) * amplitude,
// each rounded to a double. std::sin gets fl(pi_d * phase): that product is off by half a unit,
// at most 2^-53 * pi * |phase|, and pi_d from pi by 1.23e-16, so its argument is off the true
// pi * phase by at most 4.72e-16 * |phase|; sin itself moves no further than its argument.
// sinPi's series is off by 6.1e-12, the rounding of its dozen steps and std::sin's own unit add under
// 3e-15, and each product with the amplitude rounds by 2^-53 of it: 6.2e-12 holds all of that.
[[gnu::always_inline]] inline Lanes bound(Lanes phase, Lanes amplitude)
{
    constexpr double kPerHalfCycle = 4.8e-16;
    constexpr double kFixed = 6.2e-12;
    return (magnitude(phase) * kPerHalfCycle + kFixed) * magnitude(amplitude);
}

} // namespace fast_sine
