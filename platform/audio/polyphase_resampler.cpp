#include "polyphase_resampler.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// 110 dB for Kaiser's window over 16 taps, whose transition from 22000 to 66200 Hz is half the
// input's rate: A = 7.95 + 2.285 * (16 - 1) * 2 pi * 0.5 = 116 dB by Kaiser's formula, and
// beta = 0.1102 * (A - 8.7).
constexpr double kBeta = 11.8;

double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; term > 1e-17 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

using Lanes = float __attribute__((vector_size(4 * sizeof(float))));

} // namespace

std::unique_ptr<PolyphaseResampler> PolyphaseResampler::make(uint32_t inputRate,
                                                             uint32_t outputRate)
{
    const uint32_t common = std::gcd(inputRate, outputRate);
    const uint32_t phases = outputRate / common, step = inputRate / common;
    if (phases > kMaxPhases)
        return nullptr;
    return std::unique_ptr<PolyphaseResampler>(new PolyphaseResampler(phases, step));
}

// The prototype at L times the input's rate, kTaps * L long, cut at the input's half rate; each
// phase's taps add up to 1, so that every phase passes a constant unchanged.
PolyphaseResampler::PolyphaseResampler(uint32_t phases, uint32_t step)
    : phases_(phases), step_(step), taps_(2 * kTaps * phases), window_(4 * kTaps)
{
    const double length = static_cast<double>(kTaps) * phases;
    const double middle = (length - 1) / 2;
    for (uint32_t phase = 0; phase < phases; ++phase) {
        std::vector<double> tap(kTaps);
        double sum = 0;
        for (uint32_t m = 0; m < kTaps; ++m) {
            // Tap m of this phase weighs the frame m frames before the newest.
            const double k = static_cast<double>(m) * phases + phase;
            const double t = (k - middle) / phases;
            const double sinc = t == 0 ? 1 : std::sin(M_PI * t) / (M_PI * t);
            const double edge = 2 * k / (length - 1) - 1;
            tap[m] = sinc * besselI0(kBeta * std::sqrt(std::max(0.0, 1 - edge * edge)));
            sum += tap[m];
        }
        float* row = taps_.data() + 2 * kTaps * phase;
        for (uint32_t m = 0; m < kTaps; ++m) {
            const auto weight = static_cast<float>(tap[m] / sum);
            row[2 * (kTaps - 1 - m)] = row[2 * (kTaps - 1 - m) + 1] = weight;
        }
    }
}

// In locals, which the stores into the window and the output cannot alias.
uint32_t PolyphaseResampler::process(const float* in, uint32_t inFrames, uint32_t& taken,
                                     float* out, uint32_t outFrames)
{
    float* const window = window_.data();
    const float* const taps = taps_.data();
    uint32_t newest = newest_, phase = phase_, owed = owed_, used = 0, written = 0;
    while (written < outFrames) {
        for (; owed > 0 && used < inFrames; --owed, ++used) {
            newest = newest + 1 == kTaps ? 0 : newest + 1;
            std::memcpy(window + 2 * newest, in + 2 * used, 2 * sizeof(float));
            std::memcpy(window + 2 * (newest + kTaps), in + 2 * used, 2 * sizeof(float));
        }
        if (owed > 0)
            break;
        const float* frames = window + 2 * (newest + 1);
        const float* row = taps + 2 * kTaps * phase;
        Lanes sums[2] = {};
        for (uint32_t i = 0; i < kTaps / 2; ++i) {
            Lanes x, h;
            std::memcpy(&x, frames + 4 * i, sizeof x);
            std::memcpy(&h, row + 4 * i, sizeof h);
            sums[i % 2] += x * h;
        }
        const Lanes sum = sums[0] + sums[1];
        out[2 * written] = sum[0] + sum[2];
        out[2 * written + 1] = sum[1] + sum[3];
        ++written;
        // No division: above 44100 Hz an output frame moves on by at most two input frames.
        for (phase += step_; phase >= phases_; phase -= phases_)
            ++owed;
    }
    newest_ = newest;
    phase_ = phase;
    owed_ = owed;
    taken = used;
    return written;
}
