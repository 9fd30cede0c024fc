// Judges a resampled tone of known frequency against what was asked of it: a least-squares fit
// of that sine, of its mirror image about half the stream's rate (what a resampler leaves of
// the stream's own images) and of an offset. What the fit of the tone leaves is noise and
// distortion, the mirror's part among it.
#pragma once

#include <cstddef>
#include <vector>

struct ToneFit {
    double level = 0;  // the tone's peak, in the recording's units
    double sinad = 0;  // dB: the tone against all else but the offset
    double mirror = 0; // dB: the mirror image against the tone
};

ToneFit fitTone(const std::vector<double>& x, size_t begin, size_t end, double frequency,
                double mirrorFrequency, double rate);
