#include "bass.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL.h>

namespace {

// A build may claim another version, to test how programs refuse it.
#ifdef BASS_REPORTED_VERSION
constexpr uint32_t kVersion = BASS_REPORTED_VERSION;
#else
constexpr uint32_t kVersion = BASS_VERSION_2_3;
#endif
constexpr int kDefaultDevice = -1;
constexpr int kChannels = 2;
// 512 frames (11.6 ms at 44100 Hz): with the sound server's quantum of as many, a change of
// frequency reaches the sink within about 23 ms; SDL's own default of 2048 frames would add
// another 35 ms.
constexpr Uint16 kDeviceFrames = 512;
// SDL's PulseAudio driver asks the server for one device buffer of latency in all, and the
// server keeps part of that for the sink: of 512 frames the stream holds 384, refilled 128
// frames (2.9 ms) at a time. A client that wakes a few milliseconds late, on a busy machine or
// from an idle CPU, leaves a gap in the sound. 2048 frames, SDL's own default, leave it room.
constexpr Uint16 kPulseAudioDeviceFrames = 2048;
constexpr BASS_Handle kStreamHandle = 0x80000001;

thread_local int lastError = BASS_OK;

// Written by the calling thread only while the device is paused or locked, read by SDL's
// audio thread inside the callback; SDL's device lock orders the two.
struct Output {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = 0;
    BASS_StreamProc* proc = nullptr;
    void* user = nullptr;
    bool hasStream = false;
};
Output output;

BASS_Bool succeed()
{
    lastError = BASS_OK;
    return 1;
}

BASS_Bool fail(int code)
{
    lastError = code;
    return 0;
}

// A failure of SDL itself: its reason goes to standard error too, once, for a user who
// started the program from a terminal and wants to know why no sound came.
BASS_Bool failInSDL(const char* call, int code)
{
    std::fprintf(stderr, "libbass: %s failed with error code %d: %s\n", call, code, SDL_GetError());
    return fail(code);
}

// SDL prefers its PulseAudio driver, which on a PipeWire desktop goes through pipewire-pulse:
// that server process then costs as much again as the stream itself, in some runs 20 % of a
// core. SDL's own PipeWire driver talks to the graph directly. So PipeWire first, then SDL's
// usual order; SDL_AUDIODRIVER in the environment still decides where it is set.
bool startAudioSubsystem()
{
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "pipewire", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        return true;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

Uint16 deviceFrames()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::strcmp(driver, "pulseaudio") == 0 ? kPulseAudioDeviceFrames
                                                                      : kDeviceFrames;
}

void SDLCALL fillDeviceBuffer(void*, Uint8* buffer, int length)
{
    uint32_t written = 0;
    if (output.proc != nullptr)
        written = output.proc(kStreamHandle, buffer, static_cast<uint32_t>(length), output.user);
    if (written < static_cast<uint32_t>(length))
        SDL_memset(buffer + written, 0, static_cast<size_t>(length) - written);
}

} // namespace

uint32_t BASS_GetVersion()
{
    lastError = BASS_OK;
    return kVersion;
}

BASS_Bool BASS_Init(int device, uint32_t rate, uint32_t flags, void*, const void*)
{
    if (output.device != 0)
        return fail(BASS_ERROR_ALREADY);
    if (device != kDefaultDevice)
        return fail(BASS_ERROR_DEVICE);
    if (flags != 0 || rate == 0)
        return fail(BASS_ERROR_FORMAT);

    // SDL would otherwise catch SIGINT and SIGTERM and wait for an event loop that this
    // library's users never run, so the program could no longer be ended by a signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The desktop's sound settings list the stream by the program's name, not as SDL's
    // "SDL Application"; SDL_AUDIO_DEVICE_APP_NAME and _STREAM_NAME still override them.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, program_invocation_short_name,
                            SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sinuston", SDL_HINT_DEFAULT);
    if (!startAudioSubsystem())
        return failInSDL("BASS_Init", BASS_ERROR_DRIVER);

    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = kChannels;
    wanted.samples = deviceFrames();
    wanted.callback = fillDeviceBuffer;
    // No allowed changes: SDL converts to exactly this format if the device differs.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (id == 0) {
        const BASS_Bool result = failInSDL("BASS_Init", BASS_ERROR_NOTAVAIL);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return result;
    }
    output = Output{};
    output.device = id;
    output.rate = rate;
    return succeed();
}

BASS_Handle BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags,
                              BASS_StreamProc* proc, void* user)
{
    if (output.device == 0)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_INIT));
    if (output.hasStream)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_ALREADY));
    if (rate != output.rate || channels != kChannels || flags != 0 || proc == nullptr)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_FORMAT));

    output.hasStream = true;
    output.user = user;
    output.proc = proc;
    succeed();
    return kStreamHandle;
}

BASS_Bool BASS_ChannelPlay(BASS_Handle handle, BASS_Bool)
{
    if (output.device == 0)
        return fail(BASS_ERROR_INIT);
    if (!output.hasStream || handle != kStreamHandle)
        return fail(BASS_ERROR_HANDLE);
    SDL_PauseAudioDevice(output.device, 0);
    return succeed();
}

BASS_Bool BASS_Stop()
{
    if (output.device == 0)
        return fail(BASS_ERROR_INIT);
    // Pausing takes the device lock, so a callback under way has ended when this returns.
    SDL_PauseAudioDevice(output.device, 1);
    return succeed();
}

BASS_Bool BASS_Free()
{
    if (output.device == 0)
        return fail(BASS_ERROR_INIT);
    // Closing joins SDL's audio thread: afterwards the callback can no longer run.
    SDL_CloseAudioDevice(output.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output = Output{};
    return succeed();
}

int BASS_ErrorGetCode()
{
    return lastError;
}
