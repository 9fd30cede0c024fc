// The sine generator: one set of state for the whole program, and the stream callback that
// turns it into samples on the audio thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "bass.h"

// Frames per second of the device, the stream and the phase step.
inline constexpr uint32_t SampleRate = 44100;

// 2^20 half cycles, a whole number of sine periods (of 2 each): the callback takes it off the
// phase, which leaves every sample as it was, keeps sin() fast and the phase step precise.
inline constexpr double PhaseWrap = 1048576.0;

// The callback reads them on the sound server's real-time thread, where a lock inside an
// atomic would make it wait for the window.
static_assert(std::atomic<double>::is_always_lock_free, "the generator's values need lock-free atomics");

// In half cycles: each sample is sin(pi * Phase). Reset by the window only while no stream
// plays; advanced by the callback otherwise.
extern std::atomic<double> Phase;
// In Hz; written by the window while the callback reads it.
extern std::atomic<double> Frequency;
// Peak sample value, derived from AmplitudePercent; written by the window while the callback
// reads it.
extern std::atomic<double> Amplitude;
// Percent of full scale as last taken from the amplitude field; window thread only.
extern int32_t AmplitudePercent;

// Amplitude = AmplitudePercent * 32767 / 100, the product taken as 32-bit signed and wrapping.
void ApplyAmplitudeRule();

// Fills length / 2 signed 16-bit slots, left and right alternating, one phase step per slot;
// an odd last byte stays as it is. Always returns length: the stream never ends by itself.
uint32_t SineStreamProc(BASS_Handle handle, void* buffer, uint32_t length, void* user);
