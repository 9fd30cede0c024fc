// Brings float stereo frames from one rate to another by a fixed ratio L/M, as a polyphase
// filter: a Kaiser-windowed sinc of 16 taps at the input's rate for each of the L phases, two
// channels in the lanes of one SSE register. Made for the doubled stream (88200 Hz), whose band
// ends at 22000 Hz and whose nearest image begins at 66200 Hz: the filter cuts at 44100 Hz, flat
// to 22000 Hz within 0.0001 dB and 110 dB down from 66200 Hz, wherever the output lies above
// 44100 Hz. Its delay is 8 input frames (0.09 ms).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class PolyphaseResampler {
public:
    // Made off the audio thread, where it may allocate; nullptr for a ratio that would take
    // more than kMaxPhases phases (47999 Hz from 88200 Hz takes 47999).
    static constexpr uint32_t kMaxPhases = 2048;
    static std::unique_ptr<PolyphaseResampler> make(uint32_t inputRate, uint32_t outputRate);

    // Takes frames from `in` until `inFrames` are used up or `outFrames` are written; returns
    // how many it wrote, and how many it took in `taken`. On the audio thread: it neither
    // allocates nor locks.
    uint32_t process(const float* in, uint32_t inFrames, uint32_t& taken, float* out,
                     uint32_t outFrames);

private:
    static constexpr uint32_t kTaps = 16;
    PolyphaseResampler(uint32_t phases, uint32_t step);

    // The input taken in blocks of up to this many frames.
    static constexpr uint32_t kBlockFrames = 256;
    // For each turn of the phases, kTaps taps, each twice (left, right), oldest frame first.
    std::vector<float> taps_;
    // For each turn, how many input frames the next output frame moves on.
    std::vector<uint32_t> advance_;
    // The input frames that the output still needs, oldest first: in silence at the start, so
    // that the first output frame takes the first input frame as its newest.
    std::vector<float> window_;
    uint32_t filled_ = kTaps - 1;
    uint32_t next_ = kTaps - 1; // the next output frame's newest input frame in window_
    uint32_t turn_ = 0; // which of the L turns the next output frame takes
};
