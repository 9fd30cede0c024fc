// Records the null sink of a private PulseAudio daemon through its monitor, in the stream's own
// format (44100 Hz, signed 16-bit, two interleaved channels), on a thread of its own. The
// PipeWire server's sink is recorded natively instead (monitor_recorder.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

class PulseRecorder {
public:
    // Starts recording at once; check error() before relying on it.
    PulseRecorder();
    ~PulseRecorder();
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    const std::string& error() const { return error_; }
    // How many slots it recorded from the first that was not silent: the sink's own clock,
    // which PulseAudio's null sink runs slower than the wall's on these machines.
    size_t soundSlotsSoFar() const { return soundSlots_; }
    // Ends the recording and returns its slots, left and right alternating.
    std::vector<int16_t> stop();

private:
    void record();

    pa_simple* connection_ = nullptr;
    std::string error_;
    std::atomic<bool> running_{false};
    static constexpr size_t kNoSound = SIZE_MAX;
    size_t soundStart_ = kNoSound; // the recording thread's own
    std::atomic<size_t> soundSlots_{0};
    std::vector<int16_t> slots_;
    std::thread thread_;
};
