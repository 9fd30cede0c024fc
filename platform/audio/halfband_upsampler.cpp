#include "halfband_upsampler.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "wide_clones.h"

namespace {

// In silence the states decay towards zero without reaching it, and subnormal numbers cost
// many times a normal one on most cores; nothing sets flush-to-zero on the data thread. Below
// this (−300 dB) a state is zero, flushed at the end of each call: the slow sections never get
// further within a call of 64 frames; the fastest (its coefficient is 0.029) pass through a few
// subnormal frames once in a call, and are then zero.
constexpr float kTinyState = 1e-15f;

// The band between the passband's edge (22000 Hz, the top of the generator's range) and the
// stopband's (22100 Hz, the mirror of 22000 Hz), as a fraction of 88200 Hz.
constexpr double kTransition = 100.0 / 88200.0;

// Sums of the elliptic functions' theta series, to where their terms vanish.
double thetaNumerator(double q, int order, int c)
{
    double sum = 0, term = 0, sign = 1;
    for (int i = 0; i == 0 || std::fabs(term) > 1e-100; ++i, sign = -sign) {
        term = std::pow(q, i * (i + 1)) * std::sin((2 * i + 1) * c * M_PI / order) * sign;
        sum += term;
    }
    return sum;
}

double thetaDenominator(double q, int order, int c)
{
    double sum = 0, term = 0, sign = -1;
    for (int i = 1; i == 1 || std::fabs(term) > 1e-100; ++i, sign = -sign) {
        term = std::pow(q, i * i) * std::cos(2 * i * c * M_PI / order) * sign;
        sum += term;
    }
    return sum;
}

constexpr size_t kSections = HalfbandUpsampler::kCoefficients / 2;
constexpr float kFullScale = 1.0f / 32768;

// What both bodies share: the states taken into registers of Body::Lanes, the frames in turn,
// each register's step, last register first, so that every state stays in a register and each
// one reads its input before the one before replaces it, and the states stored again. Each
// section takes what the section before it gave in the frame before, so that the ten run side
// by side instead of each waiting for the last: the frame comes out kSections − 1 input frames
// (0.2 ms) later. Body::input<i>(left, right, last, x) gives a register's input x,
// Body::step(a, x, x', y') turns y' into its output, Body::frame(last, out) writes the output
// frame. They take and give their vectors by reference, never by value: code built for the
// baseline passes AVX's vectors otherwise than the wide body does.
template <typename Body>
[[gnu::always_inline]] inline void runSections(const float (*a)[4], float (*states)[4],
                                               float (*inputs)[4], const int16_t* in, float* out,
                                               size_t frames)
{
    using Lanes = typename Body::Lanes;
    constexpr size_t kRegisters = sizeof(float[kSections][4]) / sizeof(Lanes);
    Lanes coefficient[kRegisters], last[kRegisters], input[kRegisters];
    std::memcpy(coefficient, a, sizeof coefficient);
    std::memcpy(last, states, sizeof last);
    std::memcpy(input, inputs, sizeof input);
    for (size_t n = 0; n < frames; ++n) {
        const float left = in[2 * n] * kFullScale, right = in[2 * n + 1] * kFullScale;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((void)[&] {
                constexpr size_t i = kRegisters - 1 - I;
                Lanes x, y = last[i];
                Body::template input<i>(left, right, last, x);
                Body::step(coefficient[i], x, input[i], y);
                input[i] = x;
                last[i] = y;
            }(), ...);
        }(std::make_index_sequence<kRegisters>{});
        Body::frame(last[kRegisters - 1], out + 4 * n);
    }
    std::memcpy(states, last, sizeof last);
    std::memcpy(inputs, input, sizeof input);
}

// Each section in an SSE register of its own, as y = a·(x − y') + x', one multiplication, where
// x' and y' are its input and its output a frame before.
struct NarrowSections {
    using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
    template <size_t i>
    static void input(float left, float right, const Lanes* last, Lanes& x)
    {
        if constexpr (i == 0)
            x = Lanes{left, right, left, right};
        else
            x = last[i - 1];
    }
    static void step(const Lanes& a, const Lanes& x, const Lanes& input, Lanes& last)
    {
        last = a * (x - last) + input;
    }
    static void frame(const Lanes& last, float* out) { std::memcpy(out, &last, sizeof last); }
};

BASELINE_VERSION
void upsample(const float (*a)[4], float (*states)[4], float (*inputs)[4], const int16_t* in,
              float* out, size_t frames)
{
    runSections<NarrowSections>(a, states, inputs, in, out, frames);
}

#ifdef WIDE_VERSION
// Two sections side by side in each AVX register, the first of the pair in its lower half: half
// the steps, and one exchange of halves per pair, which takes each section's input from the one
// before. Each section as y = a·x + (x' − a·y'), two steps that the core fuses each into one
// (FMA): the second of a pair takes its input from the same register, and the exchange then
// feeds only the last step, where in a·(x − y') + x' it would feed both.
struct WideSections {
    using Lanes = float __attribute__((vector_size(8 * sizeof(float))));
    static_assert(kSections % 2 == 0);
    template <size_t i>
    static void input(float left, float right, const Lanes* last, Lanes& x)
    {
        if constexpr (i == 0)
            x = __builtin_shufflevector(Lanes{left, right, left, right}, last[0], 0, 1, 2, 3, 8,
                                        9, 10, 11);
        else
            x = __builtin_shufflevector(last[i - 1], last[i], 4, 5, 6, 7, 8, 9, 10, 11);
    }
    static void step(const Lanes& a, const Lanes& x, const Lanes& input, Lanes& last)
    {
        last = a * x + (input - a * last);
    }
    static void frame(const Lanes& last, float* out)
    {
        const auto upper = __builtin_shufflevector(last, last, 4, 5, 6, 7);
        std::memcpy(out, &upper, sizeof upper);
    }
};

WIDE_VERSION
void upsample(const float (*a)[4], float (*states)[4], float (*inputs)[4], const int16_t* in,
              float* out, size_t frames)
{
    runSections<WideSections>(a, states, inputs, in, out, frames);
}
#endif

void flushTiny(float (*states)[4])
{
    for (size_t i = 0; i < kSections; ++i)
        for (float& state : states[i])
            state = std::fabs(state) < kTinyState ? 0.0f : state;
}

} // namespace

// The half-band elliptic filter's allpass coefficients (Valenzuela and Constantinides, 1983),
// for a transition band centred on a quarter of the rate: its selectivity k and nome q, then
// one coefficient for each pole pair.
std::array<double, HalfbandUpsampler::kCoefficients> HalfbandUpsampler::design(double transition)
{
    double k = std::tan((1 - 2 * transition) * M_PI / 4);
    k *= k;
    const double root = std::pow(1 - k * k, 0.25);
    const double e = 0.5 * (1 - root) / (1 + root);
    const double e4 = std::pow(e, 4);
    const double q = e * (1 + e4 * (2 + e4 * (15 + 150 * e4)));
    const int order = 2 * static_cast<int>(kCoefficients) + 1;

    std::array<double, kCoefficients> a{};
    for (size_t i = 0; i < kCoefficients; ++i) {
        const int c = static_cast<int>(i) + 1;
        const double w = thetaNumerator(q, order, c) * std::pow(q, 0.25) /
                         (thetaDenominator(q, order, c) + 0.5);
        const double w2 = w * w;
        const double x = std::sqrt((1 - w2 * k) * (1 - w2 / k)) / (1 + w2);
        a[i] = (1 - x) / (1 + x);
    }
    return a;
}

HalfbandUpsampler::HalfbandUpsampler()
{
    const auto a = design(kTransition);
    for (size_t i = 0; i < kSections; ++i) {
        const auto even = static_cast<float>(a[2 * i]), odd = static_cast<float>(a[2 * i + 1]);
        a_[i][0] = a_[i][1] = even;
        a_[i][2] = a_[i][3] = odd;
    }
}

void HalfbandUpsampler::process(const int16_t* in, float* out, size_t frames)
{
    upsample(a_, state_, input_, in, out, frames);
    // A state that has decayed this far is zero from here on.
    flushTiny(state_);
    flushTiny(input_);
}

float HalfbandUpsampler::smallestState() const
{
    float smallest = 0;
    for (const auto* values : {&state_, &input_})
        for (const auto& section : *values)
            for (const float state : section) {
                const float magnitude = std::fabs(state);
                if (magnitude != 0 && (smallest == 0 || magnitude < smallest))
                    smallest = magnitude;
            }
    return smallest;
}
