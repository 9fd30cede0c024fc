// The starts of the tones in recordings of many short tones, for scripts/measure/split-starts.sh:
//   start_meter FILE...
// Each FILE holds signed 16-bit stereo, raw or as WAV, of the library's tone player's default
// tone with silence between its tones. A tone starts where either channel sounds after 50 ms of
// silence in both. It starts split where one channel's first sound lies more than 2 frames
// after the other's (the generator's first frame is sin 0 on the left, so a whole start differs
// by one frame). It starts late where its first sound is not the tone's first frame: the left
// channel then goes on from a later frame of the tone. For each file it prints the number of
// starts, of split and of late ones, then each of those: which start it was (from 1), its
// frame, and by how many frames, the right channel's lag for a split one, the tone's frames
// missed for a late one (modulo the tone's period of 441 frames, in which a lost quantum of 512
// shows as 71; -1 where its first sound is no frame of the tone).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "offline_tone.h"
#include "recording_file.h"

namespace {

constexpr size_t kSilentFrames = 2205; // 50 ms at 44100 Hz
constexpr long kWholeFrames = 2;
// A channel that has not sounded this long after the other (two quanta of 2048) is silent.
constexpr size_t kSearchFrames = 4096;
// Frames of the left channel that must agree with the tone's to place a start in it.
constexpr size_t kProbeFrames = 32;
// 1000 Hz repeats itself every 441 frames at 44100 Hz: a start is placed within one period.
constexpr size_t kPeriodFrames = 441;

struct Start {
    size_t frame;
    long late;    // the right channel's first sound against the left's, in frames
    long missed;  // the tone's first frames that the recording lacks; -1 where none fits
};

// Which frame of the tone the recording's frame `n` is, from its left channel; -1 if none.
long toneFrameAt(const std::vector<int16_t>& slots, size_t n, const std::vector<int16_t>& tone)
{
    if (2 * (n + kProbeFrames) > slots.size())
        return -1;
    for (size_t k = 0; k < kPeriodFrames; ++k) {
        bool fits = true;
        for (size_t j = 0; j < kProbeFrames && fits; ++j)
            fits = slots[2 * (n + j)] == tone[2 * (k + j)];
        if (fits)
            return static_cast<long>(k);
    }
    return -1;
}

std::vector<Start> startsOf(const std::vector<int16_t>& slots, const std::vector<int16_t>& tone)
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
            // The tone's first frame is silent on the left: the left is placed from its own
            // first sound, which in a whole start is the tone's second frame. A split start is
            // told as split alone.
            const long late = first[1] - first[0];
            long missed = 0;
            if (std::labs(late) <= kWholeFrames) {
                const size_t placed = static_cast<size_t>(first[0]);
                const long at = toneFrameAt(slots, placed, tone);
                missed = at < 0 ? -1 : at - static_cast<long>(placed - n);
            }
            starts.push_back({n, late, missed});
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
    const std::vector<int16_t> tone = offlineTone(kDefaultTone, 2 * (kPeriodFrames + kProbeFrames + 1));
    for (int file = 1; file < argc; ++file) {
        const std::vector<Start> starts = startsOf(slotsOfFile(argv[file]), tone);
        const auto isSplit = [](const Start& s) { return std::labs(s.late) > kWholeFrames; };
        const auto isLate = [](const Start& s) { return s.missed != 0; };
        std::printf("%s: %zu starts, %zu split, %zu late\n", argv[file], starts.size(),
                    static_cast<size_t>(std::count_if(starts.begin(), starts.end(), isSplit)),
                    static_cast<size_t>(std::count_if(starts.begin(), starts.end(), isLate)));
        for (size_t i = 0; i < starts.size(); ++i) {
            if (isSplit(starts[i]))
                std::printf("  start %zu at frame %zu split by %ld\n", i + 1, starts[i].frame,
                            starts[i].late);
            if (isLate(starts[i]))
                std::printf("  start %zu at frame %zu late by %ld frames of the tone\n", i + 1,
                            starts[i].frame, starts[i].missed);
        }
    }
    return 0;
}
