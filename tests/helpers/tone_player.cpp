// Plays a tone through the real audio library for the process tests, and leaves it playing
// when it ends, as the program does:
//   tone_player play MS CODE   plays for MS milliseconds, then returns CODE from main
//   tone_player hold           plays until a signal ends it
//   tone_player quiet          plays for a second, then at 0 % until a signal ends it, as a
//                              user who types 0 into Amplitude
// It prints "playing" once the stream plays; or "init failed CODE" and exits with 3 when the
// device does not open, "play failed CODE" and exits with 4 when the stream does not play.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bass.h"
#include "generator.h"

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "play" && argc == 4) && !((mode == "hold" || mode == "quiet") && argc == 2)) {
        std::fprintf(stderr, "usage: tone_player play MS CODE | hold | quiet\n");
        return 2;
    }
    if (!BASS_Init(-1, SampleRate, 0, nullptr, nullptr)) {
        std::printf("init failed %d\n", BASS_ErrorGetCode());
        return 3;
    }
    Frequency = 1000.0;
    Amplitude = 16383.5;
    const BASS_Handle stream = BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr);
    if (stream == 0 || !BASS_ChannelPlay(stream, 0)) {
        std::printf("play failed %d\n", BASS_ErrorGetCode());
        return 4;
    }
    std::printf("playing\n");
    std::fflush(stdout);
    if (mode == "quiet") {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Amplitude = 0.0;
    }
    if (mode == "hold" || mode == "quiet") {
        for (;;)
            pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return std::atoi(argv[3]);
}
