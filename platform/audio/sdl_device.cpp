#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "bass.h"
#include "playback_device.h"
#include "rate_converter.h"

namespace {

// 512 frames (11.6 ms at 44100 Hz): with the sound server's quantum of as many, a change of
// frequency reaches the sink within about 23 ms; SDL's own default of 2048 frames would add
// another 35 ms.
constexpr Uint16 kDeviceFrames = 512;
// SDL's PulseAudio driver asks the server for one device buffer of latency in all, and the
// server keeps part of that for the sink: of 512 frames the stream holds 384, refilled 128
// frames (2.9 ms) at a time. A client that wakes a few milliseconds late, on a busy machine or
// from an idle CPU, leaves a gap in the sound. 2048 frames, SDL's own default, leave it room.
constexpr Uint16 kPulseAudioDeviceFrames = 2048;

bool onPulseAudio()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::strcmp(driver, "pulseaudio") == 0;
}

// The rate of the default sink where SDL's driver can tell it (PulseAudio's, and PipeWire's
// PulseAudio server), else `rate`. A PulseAudio server converts a stream of another rate with
// its default resampler (speex-float-1), which took 8 dB off a 20000 Hz tone on a 48000 Hz
// sink and left its mirror image 36 dB below it.
int sinkRate(uint32_t rate)
{
    SDL_AudioSpec sink{};
    if (onPulseAudio() && SDL_GetDefaultAudioInfo(nullptr, &sink, 0) == 0 && sink.freq > 0)
        return sink.freq;
    return static_cast<int>(rate);
}

class SDLDevice final : public PlaybackDevice {
public:
    explicit SDLDevice(FillFunction* fill) : fill_(fill) {}
    // Closing joins SDL's audio thread: afterwards the callback can no longer run.
    ~SDLDevice() override
    {
        if (id_ != 0)
            SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // False with SDL's reason in SDL_GetError() when the device does not open.
    bool open(uint32_t rate)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = sinkRate(rate);
        wanted.format = AUDIO_S16LSB;
        wanted.channels = kStreamChannels;
        wanted.samples = onPulseAudio() ? kPulseAudioDeviceFrames : kDeviceFrames;
        wanted.callback = &SDLDevice::fillDeviceBuffer;
        wanted.userdata = this;
        if (wanted.freq != static_cast<int>(rate)) {
            // Our conversion to the sink's rate, in floats, which the server then mixes as
            // they are.
            converter_ = RateConverter::make(rate, static_cast<uint32_t>(wanted.freq));
            if (converter_ == nullptr) {
                wanted.freq = static_cast<int>(rate);
            } else {
                wanted.format = AUDIO_F32SYS; // the converter's, in the host's order
                wanted.callback = &SDLDevice::convertIntoDeviceBuffer;
            }
        }
        // No allowed changes: SDL converts to exactly this format if the device differs.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        return id_ != 0;
    }
    bool resume() override
    {
        SDL_PauseAudioDevice(id_, 0);
        return true;
    }
    // Pausing takes the device lock, so a callback under way has ended when this returns.
    void pause() override { SDL_PauseAudioDevice(id_, 1); }

private:
    static void SDLCALL fillDeviceBuffer(void* device, Uint8* buffer, int length)
    {
        static_cast<SDLDevice*>(device)->fill_(buffer, static_cast<uint32_t>(length));
    }
    static void SDLCALL convertIntoDeviceBuffer(void* data, Uint8* buffer, int length)
    {
        auto* device = static_cast<SDLDevice*>(data);
        const auto frames = static_cast<uint32_t>(length) / (kStreamChannels * sizeof(float));
        device->converter_->render(device->fill_, reinterpret_cast<float*>(buffer), frames);
    }

    FillFunction* fill_;
    std::unique_ptr<RateConverter> converter_; // where the sink runs at another rate
    SDL_AudioDeviceID id_ = 0;
};

OpenedDevice failure(int code)
{
    return {nullptr, code, SDL_GetError()};
}

} // namespace

OpenedDevice openSDLDevice(uint32_t rate, FillFunction* fill)
{
    // SDL would otherwise catch SIGINT and SIGTERM and wait for an event loop that this
    // library's users never run, so the program could no longer be ended by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The desktop's sound settings list the stream by the program's name, not as SDL's
    // "SDL Application"; SDL_AUDIO_DEVICE_APP_NAME and _STREAM_NAME still override them.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, program_invocation_short_name,
                            SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sinuston", SDL_HINT_DEFAULT);
    // SDL 2 has no hint for the program's id and icon; PulseAudio's client library reads them
    // from its environment when SDL connects. A user's own setting stays.
    setenv("PULSE_PROP_application.id", BASS_APPLICATION_ID, 0);
    setenv("PULSE_PROP_application.icon_name", BASS_APPLICATION_ID, 0);
    // SDL 3, under SDL 2's API as Debian's sdl2-compat, sets the icon itself, from a hint that
    // SDL 2's headers do not name, and else to a game pad's: the icon above, unless the program
    // set the hint itself. SDL 2 ignores the hint.
    SDL_SetHintWithPriority("SDL_AUDIO_DEVICE_APP_ICON_NAME",
                            std::getenv("PULSE_PROP_application.icon_name"), SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return failure(BASS_ERROR_DRIVER);

    auto device = std::make_unique<SDLDevice>(fill);
    if (!device->open(rate))
        return failure(BASS_ERROR_NOTAVAIL); // SDL's reason before the device's end clears it
    return {std::move(device), BASS_OK, ""};
}
