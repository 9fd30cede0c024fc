// Records the private test server's null sink through its monitor, signed 16-bit (or float,
// where nothing may round what the sink got) with two interleaved channels at the stream's rate
// (44100 Hz) or the graph's, on a thread of its own. It speaks PulseAudio's protocol: to
// pipewire-pulse, or to a PulseAudio daemon itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "generator.h"

struct pa_simple;

class MonitorRecorder {
public:
    // Starts recording at once; check error() before relying on it.
    // Small fragments keep the recording close behind what the sink plays, but on a graph with
    // its quantum free they make the quantum as small, and every stream in it must then be
    // filled as often. `sink` names another sink than the test server's own.
    enum class Samples { Int16, Float };
    explicit MonitorRecorder(uint32_t rate = SampleRate, size_t fragmentFrames = 256,
                             Samples samples = Samples::Int16, const std::string& sink = {});
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    std::string error() const;
    // How many slots it recorded from the first that was not silent: the sink's own clock,
    // which PulseAudio's null sink runs slower than the wall's on these machines.
    size_t soundSlotsSoFar() const { return soundSlots_; }
    // How many slots it recorded in all so far.
    size_t slotsSoFar() const { return slotsSoFar_; }
    // Ends the recording and returns its slots, left and right alternating.
    std::vector<int16_t> stop();
    // The same for a recording of floats, in full scale 1.
    std::vector<float> stopFloats();

private:
    template <typename Slot>
    void record(std::vector<Slot>& slots);

    pa_simple* connection_ = nullptr;
    std::string error_;                  // set before the recording thread starts
    std::atomic<int> readFailure_{0};    // PulseAudio's code, from the recording thread
    std::atomic<bool> running_{false};
    static constexpr size_t kNoSound = SIZE_MAX;
    size_t soundStart_ = kNoSound; // the recording thread's own
    std::atomic<size_t> soundSlots_{0};
    std::atomic<size_t> slotsSoFar_{0};
    size_t fragmentSlots_;
    std::vector<int16_t> slots_;
    std::vector<float> floats_;
    std::thread thread_;
};
