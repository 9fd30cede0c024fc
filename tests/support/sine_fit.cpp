#include "sine_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<double> channelOf(const std::vector<int16_t>& slots, size_t channel)
{
    std::vector<double> x;
    x.reserve(slots.size() / 2);
    for (size_t slot = channel; slot < slots.size(); slot += 2)
        x.push_back(slots[slot]);
    return x;
}

std::vector<double> channelOf(const std::vector<float>& slots, size_t channel)
{
    std::vector<double> x;
    x.reserve(slots.size() / 2);
    for (size_t slot = channel; slot < slots.size(); slot += 2)
        x.push_back(slots[slot] * 32768.0);
    return x;
}

double recurrenceFor(double frequency, double rate)
{
    return 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
}

double frequencyOf(double recurrence, double rate)
{
    return std::acos(recurrence / 2.0) * rate / (2.0 * std::numbers::pi);
}

double fitRecurrence(const std::vector<double>& x, size_t begin, size_t end)
{
    // Twice: the second time without the samples where the first fit leaves a jump, which
    // would pull a least-squares fit far off.
    double recurrence = 0;
    for (const bool withoutJumps : {false, true}) {
        double cross = 0, square = 0;
        for (size_t n = std::max<size_t>(begin, 2); n < end; ++n) {
            if (withoutJumps && residualAt(x, n, recurrence) > kJumpResidual)
                continue;
            cross += (x[n] + x[n - 2]) * x[n - 1];
            square += x[n - 1] * x[n - 1];
        }
        recurrence = square > 0 ? cross / square : 0;
    }
    return recurrence;
}

double fitAmplitude(const std::vector<double>& x, size_t begin, size_t end, double frequency,
                    double rate)
{
    // Least squares for a·cos + b·sin: the 2×2 normal equations.
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (size_t n = begin; n < end; ++n) {
        const double c = std::cos(w * static_cast<double>(n - begin));
        const double s = std::sin(w * static_cast<double>(n - begin));
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[n] * c;
        xs += x[n] * s;
    }
    const double determinant = cc * ss - cs * cs;
    if (determinant == 0)
        return 0;
    const double a = (xc * ss - xs * cs) / determinant;
    const double b = (xs * cc - xc * cs) / determinant;
    return std::hypot(a, b);
}

double residualAt(const std::vector<double>& x, size_t n, double recurrence)
{
    return n < 2 ? 0 : std::abs(x[n] - recurrence * x[n - 1] + x[n - 2]);
}

size_t changeOf(const std::vector<double>& x, size_t begin, size_t end, double before,
                double after)
{
    // Moving the change by one sample trades that sample's residual under `after` for its
    // residual under `before`: a running sum finds the best place in one pass. A jump of the
    // sound, which neither tone explains, would pull the place to itself: it is left out.
    double total = 0, best = 0;
    size_t change = begin;
    for (size_t n = begin; n < end; ++n) {
        const double rb = residualAt(x, n, before), ra = residualAt(x, n, after);
        if (std::min(rb, ra) > kJumpResidual)
            continue;
        total += rb * rb - ra * ra;
        if (total < best) {
            best = total;
            change = n + 1;
        }
    }
    return change;
}

std::vector<size_t> jumpsOf(const std::vector<double>& x, size_t begin, size_t end,
                            double recurrence, size_t apart)
{
    std::vector<size_t> jumps;
    size_t last = 0;
    for (size_t n = std::max<size_t>(begin, 2); n < end; ++n) {
        if (residualAt(x, n, recurrence) <= kJumpResidual)
            continue;
        if (jumps.empty() || n - last > apart)
            jumps.push_back(n);
        last = n;
    }
    return jumps;
}
