// What a recording of the sink shows: where the sound is, a step of the tone, a sweep's rate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "alignment.h"
#include "offline_tone.h"

bool silent(const std::vector<int16_t>& recording);
// The first `slots` of the recording: what a program played before it was closed. A test that
// closes the program while its tone plays judges that much: while the program ends, the
// sanitizers' leak check stops all its threads, the audio thread too, and the tone left playing
// then has a gap that is none of the program's.
std::vector<int16_t> untilClosed(const std::vector<int16_t>& recording, size_t slots);
// The first slot (or sample of one channel) that is not 0, or the size if there is none.
template <typename Sample>
size_t firstSoundOf(const std::vector<Sample>& recording)
{
    return static_cast<size_t>(
        std::find_if(recording.begin(), recording.end(), [](Sample s) { return s != 0; }) -
        recording.begin());
}
// One past the last slot that is not 0, or 0 if there is none.
size_t endOfSoundOf(const std::vector<int16_t>& recording);

// A step of the tone changes it at one slot: from there the recording is the new tone going on
// from the phase that the old one reached. The take's alignment is against the old tone alone
// if the recording never differs from it, else against the tone changed at that slot, found
// near where the recording first differs from the old tone.
Take alignAcrossAStep(const std::vector<int16_t>& recorded, SineTone before, SineTone after,
                      ServerTraits server = {});

// The left channel's frequency at each of its periods, from its rising zero crossings:
// (second, Hz) pairs.
std::vector<std::pair<double, double>> periodsOf(const std::vector<int16_t>& recorded);

struct SweepFit {
    size_t periods = 0; // the periods inside the range
    double slope = 0;   // Hz per second, of a least-squares line through them
    double lowest = 0;
    double highest = 0;
};

// Fits the periods of a sweep from `low` to `high` Hz (half a Hz more on either side). A gap of
// the server gives one long period, outside the range, and is left out so.
SweepFit fitSweep(const std::vector<int16_t>& recorded, double low, double high);

// The tests' verdicts on a recording:
// its loudest slots are +peak and -peak;
void expectPeaks(const std::vector<int16_t>& recorded, int16_t peak);
// a take of alignAcrossAStep: the step reached the sink, the tone is equal across it over at
// least 1.5 s, and the louder of the two tones sets the peaks;
void expectStepped(const Take& take, SineTone before, SineTone after);
// a sweep from `low` to `high` Hz, rising by 40 Hz a second.
void expectSweep(const std::vector<int16_t>& recorded, double low, double high);

// A sweep's recording, as clean as a tone's must be before it is fitted: from its first slot to
// its last no run of zeros where the sweep went on (what an underrun leaves: a gap), and no jump
// of its phase (what lost or repeated quanta leave), found by the sine's recurrence fitted afresh
// over every 25 ms, which one step of 1 Hz leaves far below the bound. Only such takes as the
// server may have disturbed are "faithful"; the fit runs over an equal one alone.
Alignment sweepContinuityOf(const std::vector<int16_t>& recorded);
