// Doubles the rate of a 44100 Hz stereo stream, from 44100 to 88200 Hz, with an elliptic
// half-band filter in its polyphase form: two chains of first-order allpass sections, one for
// the even and one for the odd output frames. Flat to 22000 Hz, and the mirror image of every
// tone above 22100 Hz at least 100 dB down, for a few operations a sample, where a linear-phase
// filter as steep would need some thousand taps and tens of milliseconds of delay. Its phase is
// not linear: near 22000 Hz the tone comes some milliseconds later than at 1000 Hz (0.05 ms),
// the same on both channels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class HalfbandUpsampler {
public:
    // The coefficients of the two chains, alternating: even ones for the first, odd ones for
    // the second. 20 of them give the attenuation above, which more would not raise.
    static constexpr size_t kCoefficients = 20;
    static std::array<double, kCoefficients> design(double transition);

    HalfbandUpsampler();
    // Turns `frames` interleaved stereo frames of `in` into 2 * `frames` frames of `out`, in
    // full scale 1. Calls of up to 64 frames leave every state a normal number or zero.
    void process(const int16_t* in, float* out, size_t frames);
    // The smallest magnitude among the states that are not zero, inputs and outputs; 0 when
    // all are.
    float smallestState() const;

private:
    // Both chains and both channels in four lanes for each section: the even output frame's
    // left and right, then the odd one's, which is the order that they are written in.
    // Floats keep the filter's figures: its mirror stays 100 dB down, its noise 130 dB.
    static constexpr size_t kSections = kCoefficients / 2;
    using Sections = float[kSections][4];
    alignas(32) Sections a_{};
    // Each section's last output and last input.
    alignas(32) Sections state_{};
    alignas(32) Sections input_{};
};
