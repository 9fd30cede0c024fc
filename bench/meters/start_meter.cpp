// The starts of the tones in recordings of many short tones, for scripts/measure/split-starts.sh:
//   start_meter FILE...
// Each FILE holds signed 16-bit stereo, raw or as WAV, of tones with silence between them. A
// tone starts where either channel sounds after 50 ms of silence in both; it starts split where
// one channel's first sound lies more than 2 frames after the other's (the generator's first
// frame is sin 0 on the left, so a whole start differs by one frame). For each file it prints
// the number of starts and of split ones, then each split start: which start it was (from 1),
// its frame, and by how many frames, positive where the right channel came late.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "recording_file.h"

namespace {

constexpr size_t kSilentFrames = 2205; // 50 ms at 44100 Hz
constexpr long kWholeFrames = 2;
// A channel that has not sounded this long after the other (two quanta of 2048) is silent.
constexpr size_t kSearchFrames = 4096;

struct Start {
    size_t frame;
    long late; // the right channel's first sound against the left's, in frames
};

std::vector<Start> startsOf(const std::vector<int16_t>& slots)
{
    std::vector<Start> starts;
    const size_t frames = slots.size() / 2;
    size_t silent = kSilentFrames;
    for (size_t n = 0; n < frames; ++n) {
        if (slots[2 * n] == 0 && slots[2 * n + 1] == 0) {
            ++silent;
            continue;
        }
        if (silent >= kSilentFrames) {
            long first[2] = {-1, -1};
            for (size_t m = n; m < frames && m < n + kSearchFrames; ++m)
                for (size_t channel = 0; channel < 2; ++channel)
                    if (first[channel] < 0 && slots[2 * m + channel] != 0)
                        first[channel] = static_cast<long>(m);
            for (long& f : first)
                if (f < 0)
                    f = static_cast<long>(n + kSearchFrames);
            starts.push_back({n, first[1] - first[0]});
        }
        silent = 0;
    }
    return starts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_meter FILE...\n");
        return 2;
    }
    for (int file = 1; file < argc; ++file) {
        const std::vector<Start> starts = startsOf(slotsOfFile(argv[file]));
        size_t split = 0;
        for (const Start& start : starts)
            split += std::labs(start.late) > kWholeFrames;
        std::printf("%s: %zu starts, %zu split\n", argv[file], starts.size(), split);
        for (size_t i = 0; i < starts.size(); ++i)
            if (std::labs(starts[i].late) > kWholeFrames)
                std::printf("  start %zu at frame %zu split by %ld\n", i + 1, starts[i].frame,
                            starts[i].late);
    }
    return 0;
}
