// nfgen's audio library: the default playback device and one user stream whose samples come
// from a callback on the library's own audio thread. It speaks PipeWire's own protocol where a
// PipeWire server answers, and calls the callback on PipeWire's real-time data thread; SDL2's
// audio drivers otherwise (PulseAudio, ALSA), on SDL's audio thread.
//
// All functions except the stream callback are meant to be called from one thread.
#pragma once

#include <cstdint>

#if defined(BASS_BUILDING_LIBRARY)
#define BASS_API extern "C" __attribute__((visibility("default")))
#else
#define BASS_API extern "C"
#endif

using BASS_Bool = int;         // non-zero for success
using BASS_Handle = uint32_t;  // a stream; 0 is never a valid stream

// Fills `buffer` with up to `length` bytes of the stream's samples and returns how many it
// wrote; the rest of the buffer is played as silence. Runs on the audio thread.
using BASS_StreamProc = uint32_t(BASS_Handle handle, void* buffer, uint32_t length, void* user);

// Error codes, as reported by BASS_ErrorGetCode().
enum : int {
    BASS_OK = 0,              // the most recent call succeeded
    BASS_ERROR_DRIVER = 3,    // no sound server or sound system could be reached
    BASS_ERROR_HANDLE = 5,    // the handle is not the current stream
    BASS_ERROR_FORMAT = 6,    // a rate, channel count or flag that the library does not offer
    BASS_ERROR_INIT = 8,      // the device is not initialised (BASS_Init has not succeeded)
    BASS_ERROR_ALREADY = 14,  // already done: the device is initialised or the stream exists
    BASS_ERROR_DEVICE = 23,   // the device number is not the default device (-1)
    BASS_ERROR_NOTAVAIL = 37, // no playback device opens, or the server does not take the stream
};

// The version number that this library reports: 2.3 in the high 16 bits.
inline constexpr uint32_t BASS_VERSION_2_3 = 0x02030000;

// Version number; the high 16 bits are 0x0203.
BASS_API uint32_t BASS_GetVersion();

// Opens the default playback device (-1) at `rate` Hz, signed 16-bit, two channels.
// `flags` must be 0; `window` and `reserved` are not used.
BASS_API BASS_Bool BASS_Init(int device, uint32_t rate, uint32_t flags, void* window,
                             const void* reserved);

// Creates the one user stream: `rate` must equal the device rate, `channels` 2, `flags` 0
// (signed 16-bit, little-endian, interleaved). Returns 0 on failure. The stream is silent
// until BASS_ChannelPlay.
BASS_API BASS_Handle BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags,
                                       BASS_StreamProc* proc, void* user);

// Starts pulling samples from the stream's callback. `restart` is accepted and ignored: the
// stream has no position to go back to.
BASS_API BASS_Bool BASS_ChannelPlay(BASS_Handle handle, BASS_Bool restart);

// Stops all output; once it returns, no callback runs until the next BASS_ChannelPlay.
BASS_API BASS_Bool BASS_Stop();

// Releases the device and the stream. Once it returns, no callback runs or will run again.
BASS_API BASS_Bool BASS_Free();

// The error code of the most recent call on this thread; BASS_OK after a success.
BASS_API int BASS_ErrorGetCode();
