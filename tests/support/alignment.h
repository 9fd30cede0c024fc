// Compares a recording of the sink with the slots that were expected to reach it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Alignment {
    bool equal = false;    // every recorded slot of the tone equals its expected slot
    size_t matched = 0;    // slots compared and found equal
    size_t gaps = 0;       // runs of zeros where the tone should have been (server underruns)
    std::string problem;   // what went wrong, where
    size_t expectedStart = 0; // the expected slot that the recording's first sound matched
    size_t recordedStop = 0;  // where in the recording the comparison ended
};

// The recording misses the first few slots of a stream, so it is aligned with `expected`
// first. An underrun of the server shows as a run of zeros after which the tone goes on where
// it left off; such a run is counted, not taken as a difference.
Alignment alignRecording(const std::vector<int16_t>& recorded,
                         const std::vector<int16_t>& expected);
