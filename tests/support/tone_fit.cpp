/*
 * Measures how closely a recorded tone follows a pure sine. fitTone passes over the samples twice:
 * the first pass sums up the normal equations of a five-term least-squares fit, which solve()
 * turns into coefficients, and the second sums the squares of what offset and tone leave over.
 * judgeASecond runs that on both channels and counts the jumps, and expectLevelPurityAndNoMirror
 * turns the figures into test expectations.
 */
#include "tone_fit.h"

#include <array>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "generator.h"
#include "sine_fit.h"

namespace {

constexpr size_t kTerms = 5; // offset, the tone's sine and cosine, the mirror's

using Row = std::array<double, kTerms>;

// Gaussian elimination on its own copies of m and v, then back substitution. The matrix must be
// regular, since each pivot is divided by.
std::array<double, kTerms> solve(std::array<Row, kTerms> m, std::array<double, kTerms> v)
{
    for (size_t col = 0; col < kTerms; ++col) {
        size_t pivot = col;
        // The largest entry of the column becomes the pivot, so no factor f exceeds 1 in size and
        // rounding errors stay small.
        for (size_t r = col + 1; r < kTerms; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        std::swap(m[col], m[pivot]);
        std::swap(v[col], v[pivot]);
        for (size_t r = col + 1; r < kTerms; ++r) {
            const double f = m[r][col] / m[col][col];
            for (size_t c = col; c < kTerms; ++c)
                m[r][c] -= f * m[col][c];
            v[r] -= f * v[col];
        }
    }
    std::array<double, kTerms> x{};
    // The test comes before the decrement, so the body sees 4 down to 0 and the unsigned index
    // never wraps inside it.
    for (size_t r = kTerms; r-- > 0;) {
        double sum = v[r];
        for (size_t c = r + 1; c < kTerms; ++c)
            sum -= m[r][c] * x[c];
        x[r] = sum / m[r][r];
    }
    return x;
}

// A mirror of 0 is none: at the stream's own rate the mirror of a tone about 22050 Hz falls on
// the tone itself, and nothing resamples that could leave one.
Row termsAt(size_t n, double tone, double mirror)
{
    const double t = static_cast<double>(n);
    if (mirror == 0)
        return {1.0, std::sin(tone * t), std::cos(tone * t), 0.0, 0.0};
    return {1.0, std::sin(tone * t), std::cos(tone * t), std::sin(mirror * t),
            std::cos(mirror * t)};
}

} // namespace

ToneFit fitTone(const std::vector<double>& x, size_t begin, size_t end, double frequency,
                double mirrorFrequency, double rate)
{
    const double tone = 2 * M_PI * frequency / rate;
    // When both frequencies add up to a multiple of the rate, their sines and cosines coincide at
    // the samples but for the sign, and the equations would have no single solution. 1000 + 43100
    // at 44100 leaves 0; at 48000 it leaves -3900, and the mirror is fitted.
    const bool aliased = std::fabs(std::remainder(frequency + mirrorFrequency, rate)) < 1e-6;
    const double mirror = aliased ? 0 : 2 * M_PI * mirrorFrequency / rate;
    std::array<Row, kTerms> normal{};
    std::array<double, kTerms> moments{};
    for (size_t n = begin; n < end; ++n) {
        const Row row = termsAt(n, tone, mirror);
        for (size_t i = 0; i < kTerms; ++i) {
            moments[i] += row[i] * x[n];
            for (size_t j = 0; j < kTerms; ++j)
                normal[i][j] += row[i] * row[j];
        }
    }
    // Rows 3 and 4 are all zero here; a 1 on the diagonal keeps the pivots from being 0. The
    // mirror's level is then minus infinity dB, which passes an upper limit.
    if (aliased)
        normal[3][3] = normal[4][4] = 1; // and its terms come out 0
    const auto c = solve(normal, moments);
    double rest = 0;
    for (size_t n = begin; n < end; ++n) {
        const Row row = termsAt(n, tone, mirror);
        const double e = x[n] - c[0] - c[1] * row[1] - c[2] * row[2];
        rest += e * e;
    }
    ToneFit fit;
    // The peak doesn't depend on the phase: coefficients 0.3 and 0.4 give 0.5, with a mean power
    // of 0.125.
    fit.level = std::hypot(c[1], c[2]);
    const double power = fit.level * fit.level / 2;
    fit.sinad = 10 * std::log10(power / (rest / static_cast<double>(end - begin)));
    fit.mirror = 20 * std::log10(std::hypot(c[3], c[4]) / fit.level);
    return fit;
}

SecondOfTone judgeASecond(const std::vector<float>& recorded, size_t begin, double frequency,
                          double rate)
{
    SecondOfTone take;
    const size_t end = begin + static_cast<size_t>(rate);
    // Two floats make a frame: from frame 4800 at 48000 Hz the recording must hold 52800 frames,
    // or 105600 floats.
    if (end > recorded.size() / 2) {
        take.alignment.problem = "too little sound in the recording";
        return take;
    }
    for (size_t which = 0; which < 2; ++which) {
        const std::vector<double> x = channelOf(recorded, which);
        take.channels.push_back(fitTone(x, begin, end, frequency, SampleRate - frequency, rate));
        take.alignment.jumps += jumpsOf(x, begin, end, recurrenceFor(frequency, rate), 1).size();
    }
    take.alignment.faithful = true;
    take.alignment.equal = take.alignment.jumps == 0;
    take.alignment.problem = "the sound jumps " + std::to_string(take.alignment.jumps) + " times";
    return take;
}

void expectLevelPurityAndNoMirror(const SecondOfTone& take, double level)
{
    // A failed ASSERT returns from this function, so the loop below never indexes missing
    // channels.
    ASSERT_EQ(take.channels.size(), 2u) << take.alignment.problem;
    EXPECT_TRUE(take.alignment.equal) << take.alignment.problem;
    for (size_t which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "left" : "right");
        const ToneFit& fit = take.channels[which];
        const double dB = 20 * std::log10(fit.level / level);
        std::cout << (which == 0 ? "left" : "right") << ": level " << dB << " dB, SINAD "
                  << fit.sinad << " dB, mirror " << fit.mirror << " dB\n";
        EXPECT_NEAR(dB, 0.0, 0.1);
        EXPECT_GE(fit.sinad, 90.0);
        EXPECT_LE(fit.mirror, -100.0);
    }
}
