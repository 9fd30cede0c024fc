// Judges a resampled tone of known frequency against what was asked of it: a least-squares fit
// of that sine, of its mirror image about half the stream's rate (what a resampler leaves of
// the stream's own images) and of an offset. What the fit of the tone leaves is noise and
// distortion, the mirror's part among it.
#pragma once

#include <cstddef>
#include <vector>

#include "alignment.h"

struct ToneFit {
    double level = 0;  // the tone's peak, in the recording's units
    double sinad = 0;  // dB: the tone against all else but the offset
    double mirror = 0; // dB: the mirror image against the tone
};

ToneFit fitTone(const std::vector<double>& x, size_t begin, size_t end, double frequency,
                double mirrorFrequency, double rate);

// One second of a float recording (left and right alternating, full scale 1) from frame
// `begin`, on both channels: the fit of a tone, and of its mirror about 22050 Hz, which a
// resampler lets through where its filter is not steep enough. A second with jumps is one that
// the server may have disturbed: its alignment is then not equal, and it is recorded again.
struct SecondOfTone {
    std::vector<ToneFit> channels; // none when the recording is too short
    Alignment alignment;
};
SecondOfTone judgeASecond(const std::vector<float>& recorded, size_t begin, double frequency,
                          double rate);
// The verdict on such a second, clean on both channels, each at `level` (the recording's units)
// within 0.1 dB, 90 dB SINAD or more, its mirror 100 dB down or more; each channel's figures
// are printed, for the measurements.
void expectLevelPurityAndNoMirror(const SecondOfTone& take, double level);
