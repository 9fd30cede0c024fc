#include "polyphase_resampler.h"

// The filter's vectors never pass by value between code built for SSE2 and for AVX2, whose
// ABIs differ: the loop that takes them is one function.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "wide_clones.h"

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

// Four stereo frames at a time: one AVX register, or two SSE ones.
using Lanes = float __attribute__((vector_size(8 * sizeof(float))));
using Half = float __attribute__((vector_size(4 * sizeof(float))));
using Frame = float __attribute__((vector_size(2 * sizeof(float))));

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
// phase's taps add up to 1, so that every phase passes a constant unchanged. The phases are
// stored in the order that the output visits them, (turn * M) mod L, so that each output frame
// takes the next row and the rows are read in one sweep.
PolyphaseResampler::PolyphaseResampler(uint32_t phases, uint32_t step)
    : taps_(2 * kTaps * phases), advance_(phases), window_(2 * (kTaps - 1 + kBlockFrames))
{
    const double length = static_cast<double>(kTaps) * phases;
    const double middle = (length - 1) / 2;
    uint32_t phase = 0;
    for (uint32_t turn = 0; turn < phases; ++turn) {
        advance_[turn] = (phase + step) / phases;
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
        float* row = taps_.data() + 2 * kTaps * turn;
        for (uint32_t m = 0; m < kTaps; ++m) {
            const auto weight = static_cast<float>(tap[m] / sum);
            row[2 * (kTaps - 1 - m)] = row[2 * (kTaps - 1 - m) + 1] = weight;
        }
        phase = (phase + step) % phases;
    }
}

// In locals, which the stores into the window and the output cannot alias. The input comes into
// the window a block at a time, after the kTaps − 1 frames that the next output frame still
// needs of the last one, and each output frame takes the next row and moves on by its turn's
// entry: the one branch that the phases add is their wrap, once in L frames.
WIDE_CLONES
uint32_t PolyphaseResampler::process(const float* in, uint32_t inFrames, uint32_t& taken,
                                     float* out, uint32_t outFrames)
{
    float* const window = window_.data();
    const float* const taps = taps_.data();
    const auto turns = static_cast<uint32_t>(advance_.size());
    uint32_t next = next_, filled = filled_, turn = turn_, used = 0, written = 0;
    while (written < outFrames) {
        if (next >= filled) {
            if (used == inFrames)
                break;
            const uint32_t kept = next - (kTaps - 1);
            std::memmove(window, window + 2 * kept, 2 * (filled - kept) * sizeof(float));
            filled -= kept;
            next -= kept;
            const uint32_t now = std::min(inFrames - used, kBlockFrames);
            std::memcpy(window + 2 * filled, in + 2 * used, 2 * now * sizeof(float));
            filled += now;
            used += now;
        }
        for (; written < outFrames && next < filled; ++written) {
            const float* frames = window + 2 * (next - (kTaps - 1));
            const float* row = taps + 2 * kTaps * turn;
            constexpr uint32_t kFramesPerLanes = sizeof(Lanes) / sizeof(float) / 2;
            Lanes sums[2] = {};
            for (uint32_t i = 0; i < kTaps / kFramesPerLanes; ++i) {
                Lanes x, h;
                std::memcpy(&x, frames + 2 * kFramesPerLanes * i, sizeof x);
                std::memcpy(&h, row + 2 * kFramesPerLanes * i, sizeof h);
                sums[i % 2] += x * h;
            }
            // Left and right summed apart, in halves and then in quarters.
            const Lanes sum = sums[0] + sums[1];
            const Half half = __builtin_shufflevector(sum, sum, 0, 1, 2, 3) +
                              __builtin_shufflevector(sum, sum, 4, 5, 6, 7);
            const Frame frame = __builtin_shufflevector(half, half, 0, 1) +
                                __builtin_shufflevector(half, half, 2, 3);
            std::memcpy(out + 2 * written, &frame, sizeof frame);
            next += advance_[turn];
            if (++turn == turns)
                turn = 0;
        }
    }
    next_ = next;
    filled_ = filled;
    turn_ = turn;
    taken = used;
    return written;
}
