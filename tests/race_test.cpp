// Built with ThreadSanitizer: the window's side writes the tone while PipeWire's data thread
// runs the callback of the real library (on the tests' private PipeWire server).
#include <gtest/gtest.h>

#include <chrono>

#include "bass.h"
#include "generator.h"

namespace {

TEST(Race, ToneChangesWhileTheCallbackRunsAreNoDataRace)
{
    ASSERT_TRUE(BASS_Init(-1, SampleRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const BASS_Handle stream = BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr);
    ASSERT_NE(stream, 0u);
    Phase = 0.0;
    ASSERT_TRUE(BASS_ChannelPlay(stream, 0));

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int32_t step = 0; std::chrono::steady_clock::now() < end; ++step) {
        Frequency = 100.0 + step % 20000;
        AmplitudePercent = step % 101;
        ApplyAmplitudeRule();
    }
    const double phase = Phase;
    EXPECT_NE(phase, 0.0) << "the callback never ran";

    BASS_Stop();
    BASS_Free();
    // Once the output is closed the window may reset the phase for the next start.
    Phase = 0.0;
}

} // namespace
