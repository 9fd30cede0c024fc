// Records the private test server's null sink through its monitor, in the stream's own format
// (44100 Hz, signed 16-bit, two interleaved channels), on a thread of its own.
#pragma once

#include <atomic>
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

    const std::string& error() const { return error_; }
    // Ends the recording and returns its slots, left and right alternating.
    std::vector<int16_t> stop();

private:
    void record();

    pa_simple* connection_ = nullptr;
    std::string error_;
    std::atomic<bool> running_{false};
    std::vector<int16_t> slots_;
    std::thread thread_;
};
