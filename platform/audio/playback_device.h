// What the library needs of a sound system: one playback stream of signed 16-bit stereo
// frames at a given rate, whose samples a fill function writes on the sound system's own
// audio thread. One implementation speaks PipeWire's native protocol, one goes through SDL2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The channels of every stream: left and right, interleaved.
inline constexpr uint32_t kStreamChannels = 2;

// Writes `length` bytes of samples into `buffer`. Runs on the audio thread, where it must not
// lock, allocate, log or wait.
using FillFunction = void(uint8_t* buffer, uint32_t length);

// An open stream, silent until resume().
class PlaybackDevice {
public:
    // Once it returns, the fill function never runs again.
    virtual ~PlaybackDevice() = default;
    // From now on the fill function runs whenever the sound system needs samples; false when
    // the sound system no longer plays the stream.
    virtual bool resume() = 0;
    // Once it returns, the fill function does not run until the next resume().
    virtual void pause() = 0;
};

struct OpenedDevice {
    std::unique_ptr<PlaybackDevice> device;
    int error = 0;      // the library's error code when there is no device
    std::string reason; // the sound system's own words for the failure
};

// A stream on the PipeWire server of this session, filled on PipeWire's real-time data
// thread; every stream of the process goes through one PipeWire client. BASS_ERROR_DRIVER when
// no PipeWire server answers, BASS_ERROR_NOTAVAIL when it does not take the stream.
OpenedDevice openPipeWireDevice(uint32_t rate, FillFunction* fill);

// A stream through SDL2's audio drivers, in SDL's own order or as SDL_AUDIODRIVER names them.
// BASS_ERROR_DRIVER when no driver starts, BASS_ERROR_NOTAVAIL when the device does not open.
OpenedDevice openSDLDevice(uint32_t rate, FillFunction* fill);
