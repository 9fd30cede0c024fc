// The desktop's sound settings as the tests use them: one client of the sound server that stays
// connected while it changes the default sink or moves a stream, as pavucontrol or GNOME's
// settings do, and waits for each answer. A client that quits at once, as pactl does, may leave
// pipewire-pulse with a request that it has answered but not yet passed on to PipeWire, and the
// request is then dropped with the client's connection (PipeWire 0.3.65 and 1.4 alike).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

class SoundSettings {
public:
    // Connects at once; check error() before relying on it.
    SoundSettings();
    ~SoundSettings();
    SoundSettings(const SoundSettings&) = delete;
    SoundSettings& operator=(const SoundSettings&) = delete;

    const std::string& error() const { return error_; }
    // Each returns once the server has answered, false with error() set if it refused.
    bool setDefaultSink(const std::string& sink);
    bool moveStream(const std::string& streamNumber, const std::string& sink);

private:
    static void keepAnswer(pa_context*, int success, void* settings);
    bool answered(pa_operation* operation, const std::string& request);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::string error_;
    int success_ = 0; // the last answer's, under the loop's lock
};

// The server's state as a client that connects anew sees it, polled until it holds: after a
// change, the session manager settles it a few milliseconds later. False after `bound`.
bool awaitDefaultSink(const std::string& sink,
                      std::chrono::milliseconds bound = std::chrono::seconds(3));
bool awaitStreamOn(const std::string& mediaName, const std::string& sink,
                   std::chrono::milliseconds bound = std::chrono::seconds(3));
