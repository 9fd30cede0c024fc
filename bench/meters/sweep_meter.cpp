// Reads a recording of a sweep and says how it went, for scripts/measure/sweep-x.sh:
//   sweep_meter FILE LOW HIGH
// FILE holds 44100 Hz signed 16-bit stereo slots, raw or as a WAV file. It prints
//   rate HZ_PER_S     a least-squares line through the left channel's periods in LOW to HIGH
//   sound SECONDS     from the first slot that is not silent to the last
//   pauses N median MS longest MS over30 N
// where each pause runs from where the sound first reaches one whole frequency to where it
// reaches the next, as the window's 1 Hz steps leave them in it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "recording_analysis.h"
#include "recording_file.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: sweep_meter FILE LOW HIGH\n");
        return 2;
    }
    const std::vector<int16_t> recorded = slotsOfFile(argv[1]);
    const double low = std::atof(argv[2]), high = std::atof(argv[3]);
    const SweepFit fit = fitSweep(recorded, low, high);
    std::printf("rate %.3f\n", fit.slope);
    std::printf("sound %.3f\n", static_cast<double>(endOfSoundOf(recorded) - firstSoundOf(recorded)) /
                                    kSlotsPerSecond);

    // When the sound first reaches each whole frequency: where the periods' frequency passes
    // half a Hz below it, between the two periods on either side. The period across a step
    // lies between the two frequencies by how much of it had the new one.
    const auto periods = periodsOf(recorded);
    std::vector<double> firstAt;
    size_t at = 1;
    for (double level = low + 1; level <= high; ++level) {
        const double threshold = level - 0.5;
        while (at < periods.size() && periods[at].second < threshold)
            ++at;
        if (at >= periods.size())
            break;
        const auto& [t0, f0] = periods[at - 1];
        const auto& [t1, f1] = periods[at];
        firstAt.push_back(f1 > f0 ? t0 + (t1 - t0) * (threshold - f0) / (f1 - f0) : t1);
    }
    // The first reaches low + 1, which sounds from the sweep's start.
    std::vector<double> pauses;
    for (size_t step = 1; step < firstAt.size(); ++step)
        pauses.push_back(1000 * (firstAt[step] - firstAt[step - 1]));
    if (pauses.empty()) {
        std::printf("pauses 0 median 0 longest 0 over30 0\n");
        return 1;
    }
    std::sort(pauses.begin(), pauses.end());
    std::printf("pauses %zu median %.1f longest %.1f over30 %zd\n", pauses.size(),
                pauses[pauses.size() / 2], pauses.back(),
                std::count_if(pauses.begin(), pauses.end(), [](double ms) { return ms > 30; }));
    return 0;
}
