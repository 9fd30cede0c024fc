/*
 * Judges recordings of interleaved stereo slots against the tones or sweep that should have been
 * played. For a tone, the recording is aligned with slots computed offline; a step adds a search
 * for the slot at which the new tone took over. For a sweep there is no slot-by-slot reference:
 * rising zero crossings give its periods, a line through them its rate, and a sine recurrence
 * fitted window by window shows jumps. The expect functions turn these measurements into test
 * failures. Positions are slots in the alignments and frames, half as many, in the sweep code.
 */
#include "recording_analysis.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "generator.h"
#include "sine_fit.h"

bool silent(const std::vector<int16_t>& recording)
{
    return std::all_of(recording.begin(), recording.end(), [](int16_t s) { return s == 0; });
}

std::vector<int16_t> untilClosed(const std::vector<int16_t>& recording, size_t slots)
{
    return {recording.begin(), recording.begin() + static_cast<long>(std::min(slots, recording.size()))};
}

size_t endOfSoundOf(const std::vector<int16_t>& recording)
{
    // The distance from the reverse end is the count of slots up to and including the last sound:
    // 0, 0, 5, 0 gives 3.
    return recording.rend() -
           std::find_if(recording.rbegin(), recording.rend(), [](int16_t s) { return s != 0; });
}

Take alignAcrossAStep(const std::vector<int16_t>& recorded, SineTone before, SineTone after,
                      ServerTraits server)
{
    // Four seconds of reference, the longest stretch that can be compared.
    const size_t count = 4 * kSlotsPerSecond;
    const Alignment unchanged = alignRecording(recorded, offlineTone(before, count), server);
    Take take{recorded, {unchanged}};
    if (unchanged.equal)
        return take;
    // Not expectedStart + matched: a gap or a lost quantum before the step moves the place on.
    const size_t differs = unchanged.expectedStop;
    // The callback keeps each attempt in the take, so the returned slot is not needed: the search
    // ends at the first faithful alignment, which is then the last one stored. With `differs` at
    // 100 it tries 68 to 100 in turn. If none fits, the alignment for a change at `differs` itself
    // remains for the caller to judge.
    stepSlotNear(differs, 32, [&](size_t change) {
        take.alignments.back() =
            alignRecording(recorded, offlineTone(before, count, change, after), server);
        return take.alignments.back().faithful;
    });
    return take;
}

std::vector<std::pair<double, double>> periodsOf(const std::vector<int16_t>& recorded)
{
    constexpr double kFrameRate = kSlotsPerSecond / 2;
    std::vector<std::pair<double, double>> periods;
    double lastCrossing = -1;
    for (size_t frame = 1; 2 * frame < recorded.size(); ++frame) {
        const double before = recorded[2 * frame - 2];
        const double now = recorded[2 * frame];
        if (before < 0 && now >= 0) {
            // Interpolates between the two frames, as whole frames would be too coarse for the
            // frequency: from -300 at frame 9 to 100 at frame 10 the crossing is 10 - 100/400 =
            // 9.75.
            const double crossing = static_cast<double>(frame) - now / (now - before);
            if (lastCrossing >= 0) {
                // The frequency is a mean over the whole period, so it is dated to the period's
                // middle.
                periods.emplace_back((crossing + lastCrossing) / 2 / kFrameRate,
                                     kFrameRate / (crossing - lastCrossing));
            }
            lastCrossing = crossing;
        }
    }
    return periods;
}

SweepFit fitSweep(const std::vector<int16_t>& recorded, double low, double high)
{
    SweepFit fit;
    double st = 0, sf = 0, stt = 0, stf = 0;
    // The bounds start swapped so that the first accepted period replaces both; with no period
    // they stay swapped.
    fit.lowest = high;
    fit.highest = low;
    for (const auto& [second, hz] : periodsOf(recorded)) {
        if (hz < low - 0.5 || hz > high + 0.5)
            continue;
        ++fit.periods;
        st += second;
        sf += hz;
        stt += second * second;
        stf += second * hz;
        fit.lowest = std::min(fit.lowest, hz);
        fit.highest = std::max(fit.highest, hz);
    }
    const double n = static_cast<double>(fit.periods);
    // A line needs two points; with fewer the slope stays 0.
    if (fit.periods > 1)
        fit.slope = (n * stf - st * sf) / (n * stt - st * st);
    return fit;
}

void expectPeaks(const std::vector<int16_t>& recorded, int16_t peak)
{
    // Dereferences the extremes, so the recording must not be empty.
    EXPECT_EQ(*std::max_element(recorded.begin(), recorded.end()), peak);
    EXPECT_EQ(*std::min_element(recorded.begin(), recorded.end()), -peak);
}

void expectStepped(const Take& take, SineTone before, SineTone after)
{
    // A recording that still fits the old tone alone would pass the checks below without any step,
    // so that fit must fail first.
    EXPECT_FALSE(alignRecording(take.recorded, offlineTone(before, 4 * kSlotsPerSecond)).faithful)
        << "the step never reached the sink";
    expectClean(take.alignments.front(), kSlotsPerSecond * 3 / 2);
    expectPeaks(take.recorded, static_cast<int16_t>(std::max(after.amplitude, before.amplitude)));
}

void expectSweep(const std::vector<int16_t>& recorded, double low, double high)
{
    const SweepFit sweep = fitSweep(recorded, low, high);
    // ASSERT leaves the function here, so a fit through too few periods is not judged as well.
    ASSERT_GT(sweep.periods, 500u) << "the recording holds too little of the sweep";
    EXPECT_NEAR(sweep.slope, 40.0, 2.0) << "Hz per second";
    EXPECT_NEAR(sweep.lowest, low, 1.5);
    EXPECT_NEAR(sweep.highest, high, 1.5);
}

Alignment sweepContinuityOf(const std::vector<int16_t>& recorded)
{
    // 25 ms at 44100 Hz; a tone of 300 to 400 Hz at 50 % has at most one zero slot in a row.
    constexpr size_t kWindow = 1102, kZeroRun = 8;
    const std::vector<double> left = channelOf(recorded, 0);
    const size_t start = firstSoundOf(recorded) / 2, end = endOfSoundOf(recorded) / 2;
    Alignment a;
    a.faithful = true;
    std::ostringstream where;
    const auto at = [](size_t frame) { return static_cast<double>(frame) / SampleRate; };
    size_t zeros = 0;
    for (size_t n = start; n < end; ++n) {
        zeros = left[n] == 0 ? zeros + 1 : 0;
        // Equality rather than "at least" counts a run once, however long: 20 zeros add one gap,
        // placed at the run's eighth frame.
        if (zeros == kZeroRun) {
            ++a.gaps;
            where << " a gap at " << at(n) << " s";
        }
    }
    // The sound's first two and last two frames are where it starts from and ends in silence.
    for (size_t begin = start + 2; begin + 2 + 32 < end; begin += kWindow) {
        // The last window may be shorter, but the loop's condition leaves it more than 32 frames
        // to fit. Residuals look back two samples, into the previous window, so a jump at a border
        // is seen too.
        const size_t stop = std::min(begin + kWindow, end - 2);
        // No two samples of a window lie more than kWindow apart, so each window reports one jump
        // at most.
        for (size_t jump : jumpsOf(left, begin, stop, fitRecurrence(left, begin, stop), kWindow)) {
            ++a.jumps;
            where << " a jump at " << at(jump) << " s";
        }
    }
    a.matched = 2 * (end - start);
    a.equal = a.gaps == 0 && a.jumps == 0;
    a.problem = a.equal ? "" : "the sweep is broken:" + where.str();
    return a;
}
