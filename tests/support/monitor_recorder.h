// Records the private test server's null sink through its monitor, in the stream's own format
// (44100 Hz, signed 16-bit, two interleaved channels), as a native PipeWire stream on a thread
// of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct pw_thread_loop;
struct pw_stream;

class MonitorRecorder {
public:
    // Starts recording once the stream runs; check error() before relying on it.
    MonitorRecorder();
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    std::string error() const;
    // Ends the recording and returns its slots, left and right alternating.
    std::vector<int16_t> stop();

private:
    struct Events; // the stream's callbacks, on the loop's thread

    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    mutable std::mutex errorLock_;
    std::string error_;
    std::atomic<bool> streaming_{false};
    std::vector<int16_t> slots_; // written on PipeWire's audio thread until stop()
};
