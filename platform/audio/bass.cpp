#include "bass.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "playback_device.h"

namespace {

// A build may claim another version, to test how programs refuse it.
#ifdef BASS_REPORTED_VERSION
constexpr uint32_t kVersion = BASS_REPORTED_VERSION;
#else
constexpr uint32_t kVersion = BASS_VERSION_2_3;
#endif
constexpr int kDefaultDevice = -1;
constexpr BASS_Handle kStreamHandle = 0x80000001;

thread_local int lastError = BASS_OK;

// Written by the calling thread only while the device is paused; the device orders that with
// its audio thread, which reads it in fillDevice.
struct Output {
    // Left open when the program ends, as the programs using the library expect: the sound
    // system's connection is not taken down while static objects are destroyed.
    PlaybackDevice* device = nullptr;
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

void fillDevice(uint8_t* buffer, uint32_t length)
{
    uint32_t written = 0;
    if (output.proc != nullptr)
        written = output.proc(kStreamHandle, buffer, length, output.user);
    if (written < length)
        std::memset(buffer + written, 0, length - written);
}

// PipeWire's own protocol where a PipeWire server answers, so that the callback runs on its
// real-time data thread: SDL's PipeWire driver runs it on a thread of normal priority, which
// misses the graph's deadlines on a busy machine. SDL's drivers otherwise, in SDL's order;
// SDL_AUDIODRIVER=pipewire asks for PipeWire alone, any other value is SDL's to read.
OpenedDevice openDefaultDevice(uint32_t rate)
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver == nullptr || *driver == '\0') {
        OpenedDevice pipewire = openPipeWireDevice(rate, fillDevice);
        return pipewire.error == BASS_ERROR_DRIVER ? openSDLDevice(rate, fillDevice)
                                                   : std::move(pipewire);
    }
    if (strcasecmp(driver, "pipewire") == 0)
        return openPipeWireDevice(rate, fillDevice);
    return openSDLDevice(rate, fillDevice);
}

} // namespace

uint32_t BASS_GetVersion()
{
    lastError = BASS_OK;
    return kVersion;
}

BASS_Bool BASS_Init(int device, uint32_t rate, uint32_t flags, void*, const void*)
{
    if (output.device != nullptr)
        return fail(BASS_ERROR_ALREADY);
    if (device != kDefaultDevice)
        return fail(BASS_ERROR_DEVICE);
    if (flags != 0 || rate == 0)
        return fail(BASS_ERROR_FORMAT);

    OpenedDevice opened = openDefaultDevice(rate);
    if (opened.device == nullptr) {
        // Once, for a user who started the program from a terminal and wants to know why no
        // sound came.
        std::fprintf(stderr, "libbass: BASS_Init failed with error code %d: %s\n", opened.error,
                     opened.reason.c_str());
        return fail(opened.error);
    }
    output = Output{};
    output.device = opened.device.release();
    output.rate = rate;
    return succeed();
}

BASS_Handle BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags,
                              BASS_StreamProc* proc, void* user)
{
    if (output.device == nullptr)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_INIT));
    if (output.hasStream)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_ALREADY));
    if (rate != output.rate || channels != kStreamChannels || flags != 0 || proc == nullptr)
        return static_cast<BASS_Handle>(fail(BASS_ERROR_FORMAT));

    output.hasStream = true;
    output.user = user;
    output.proc = proc;
    succeed();
    return kStreamHandle;
}

BASS_Bool BASS_ChannelPlay(BASS_Handle handle, BASS_Bool)
{
    if (output.device == nullptr)
        return fail(BASS_ERROR_INIT);
    if (!output.hasStream || handle != kStreamHandle)
        return fail(BASS_ERROR_HANDLE);
    if (!output.device->resume())
        return fail(BASS_ERROR_NOTAVAIL);
    return succeed();
}

BASS_Bool BASS_Stop()
{
    if (output.device == nullptr)
        return fail(BASS_ERROR_INIT);
    output.device->pause();
    return succeed();
}

BASS_Bool BASS_Free()
{
    if (output.device == nullptr)
        return fail(BASS_ERROR_INIT);
    delete output.device;
    output = Output{};
    return succeed();
}

int BASS_ErrorGetCode()
{
    return lastError;
}
