// Records the private test server's null sink through its monitor, in the stream's own format
// (44100 Hz, signed 16-bit, two interleaved channels), on a thread of its own. It speaks
// PulseAudio's protocol: to pipewire-pulse, or to a PulseAudio daemon itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

class MonitorRecorder {
public:
    // Starts recording at once; check error() before relying on it.
    MonitorRecorder();
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    std::string error() const;
    // How many slots it recorded from the first that was not silent: the sink's own clock,
    // which PulseAudio's null sink runs slower than the wall's on these machines.
    size_t soundSlotsSoFar() const { return soundSlots_; }
    // Ends the recording and returns its slots, left and right alternating.
    std::vector<int16_t> stop();

private:
    void record();

    pa_simple* connection_ = nullptr;
    std::string error_;                  // set before the recording thread starts
    std::atomic<int> readFailure_{0};    // PulseAudio's code, from the recording thread
    std::atomic<bool> running_{false};
    static constexpr size_t kNoSound = SIZE_MAX;
    size_t soundStart_ = kNoSound; // the recording thread's own
    std::atomic<size_t> soundSlots_{0};
    std::vector<int16_t> slots_;
    std::thread thread_;
};
