// Turns the signed 16-bit stereo frames that the fill function writes at the stream's rate
// (44100 Hz) into float frames at the rate that the sound system's graph runs, so that the
// server converts nothing: its own resampler, at the quality that it runs by default, takes
// the top of the range away (a 20000 Hz tone arrives 21 dB down on a 48000 Hz graph). At the
// stream's rate the samples only change their type; at another rate they are doubled by a
// half-band filter as steep as the range needs (HalfbandUpsampler), then brought to the
// graph's rate by a filter that has a whole octave for its transition: our fixed-ratio
// polyphase filter above 44100 Hz (PolyphaseResampler), zita-resampler below it and for the
// ratios with too many phases (47999 Hz), through its variable-ratio resampler where its fixed
// filters cannot take them either. Flat within 0.01 dB to 22000 Hz, and what mirrors a tone
// stays 100 dB below it. Either way no frame
// leaves full scale: the filters ring above it at the start of a loud high tone, and at a level
// above 100 %, where the generator's slots clip, they would overshoot by up to 4 dB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "halfband_upsampler.h"
#include "playback_device.h"
#include "polyphase_resampler.h"

class Resampler;
class VResampler;

class RateConverter {
public:
    // Made off the audio thread, where it may allocate; nullptr for a rate that it cannot
    // reach (below 5513 Hz, a sixteenth of 88200 Hz).
    static std::unique_ptr<RateConverter> make(uint32_t inputRate, uint32_t outputRate);
    ~RateConverter();

    uint32_t outputRate() const { return outputRate_; }
    // Writes `frames` stereo frames at the output rate, pulling from `fill` what they take.
    // On the audio thread: it neither allocates nor locks.
    void render(FillFunction* fill, float* out, uint32_t frames);

private:
    explicit RateConverter(uint32_t outputRate);
    void pull(FillFunction* fill);
    void pass(FillFunction* fill, float* out, uint32_t frames);
    template <typename AnyResampler>
    void resample(AnyResampler& resampler, FillFunction* fill, float* out, uint32_t frames);
    void resample(PolyphaseResampler& resampler, FillFunction* fill, float* out, uint32_t frames);

    uint32_t outputRate_;
    // One of the three, but none at 44100 Hz.
    std::unique_ptr<PolyphaseResampler> polyphase_;
    std::unique_ptr<Resampler> resampler_;
    std::unique_ptr<VResampler> variableResampler_;
    HalfbandUpsampler upsampler_;
    std::vector<int16_t> slots_;  // what one pull takes from the fill function
    std::vector<float> doubled_;  // the same at 88200 Hz
    const float* pending_ = nullptr; // what the resampler has not yet taken of doubled_
    uint32_t pendingFrames_ = 0;
};
