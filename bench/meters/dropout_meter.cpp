// The dropouts in recordings of a steady sine, for scripts/measure/dropouts.sh:
//   dropout_meter RATE FILE...
// Each FILE holds signed 16-bit stereo at RATE Hz, raw or as WAV. For each it prints one line:
// the file, the tone's frequency and peak level, the number of dropouts (jumps of the sound,
// those less than 50 ms apart counted as one), and the second of each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "recording_analysis.h"
#include "recording_file.h"
#include "sine_fit.h"

namespace {

// The median of the recurrences of 100-ms windows: a dropout spoils only the windows it is in.
double steadyRecurrence(const std::vector<double>& x, size_t begin, size_t end, size_t window)
{
    std::vector<double> fits;
    for (size_t at = begin; at + window <= end; at += window)
        fits.push_back(fitRecurrence(x, at, at + window));
    if (fits.empty())
        return 0;
    std::nth_element(fits.begin(), fits.begin() + fits.size() / 2, fits.end());
    return fits[fits.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: dropout_meter RATE FILE...\n");
        return 2;
    }
    const double rate = std::atof(argv[1]);
    for (int file = 2; file < argc; ++file) {
        const std::vector<int16_t> slots = slotsOfFile(argv[file]);
        const std::vector<double> left = channelOf(slots, 0);
        // The first and last 100 ms of the sound are its start and its end.
        const auto edge = static_cast<size_t>(rate / 10);
        const size_t begin = firstSoundOf(slots) / 2 + edge;
        const size_t end = endOfSoundOf(slots) / 2;
        if (end < begin + 4 * edge) {
            std::printf("%s no tone\n", argv[file]);
            continue;
        }
        const double c = steadyRecurrence(left, begin, end - edge, edge);
        const double frequency = frequencyOf(c, rate);
        // The level over the first second of the steady tone, or less where it is shorter.
        const double level =
            fitAmplitude(left, begin, std::min(begin + 10 * edge, end - edge), frequency, rate);
        const std::vector<size_t> dropouts =
            jumpsOf(left, begin, end - edge, c, static_cast<size_t>(rate / 20));
        std::printf("%s %.3f Hz peak %.0f dropouts %zu seconds %.1f at", argv[file], frequency, level,
                    dropouts.size(), static_cast<double>(end - begin - edge) / rate);
        for (size_t at : dropouts)
            std::printf(" %.3f", static_cast<double>(at) / rate);
        std::printf("\n");
    }
    return 0;
}
