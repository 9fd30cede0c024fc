// Compares a recording of the sink with the slots that were expected to reach it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

struct Alignment {
    bool equal = false;    // every recorded slot of the tone equals its expected slot
    bool faithful = false; // equal but for gaps and jumps
    size_t matched = 0;    // slots compared and found equal
    size_t gaps = 0;       // runs of zeros where the tone should have been (server underruns)
    size_t jumps = 0;      // places where whole quanta were lost or repeated, tone otherwise equal
    std::string problem;   // what went wrong, where
    size_t expectedStart = 0; // the expected slot that the recording's first sound matched
    size_t recordedStop = 0;  // where in the recording the comparison ended
    size_t expectedStop = 0;  // the expected slot that it had reached there
};

// The recording misses the first few slots of a stream, so it is aligned with `expected`
// first. An underrun of the server shows as a run of zeros after which the tone goes on where
// it left off; such a run is counted, not taken as a difference. So is a jump by whole quanta
// of the server's graph (512 frames), where it lost or repeated one.
Alignment alignRecording(const std::vector<int16_t>& recorded,
                         const std::vector<int16_t>& expected);

// A recording equal to what was expected but for more than one gap or for a jump: what the
// server, settling or under load, does to a take in a few. Such a take is recorded again.
bool serverDisturbed(const Alignment& alignment);

// A recording and its comparisons.
struct Take {
    std::vector<int16_t> recorded;
    std::vector<Alignment> alignments;
};

// Runs `attempt` and, while the server disturbed one of its recordings that was otherwise
// equal, again `pause` later, twice at most, saying so on `log`. In this machine's bad
// spells, in which wake-ups across its virtual CPUs stall for milliseconds, many takes are
// disturbed, but seldom three in a row.
Take withRetriesForServerDisturbance(const std::function<Take()>& attempt,
                                     std::chrono::milliseconds pause = std::chrono::seconds(3),
                                     std::ostream& log = std::cout);

// The test's verdict on a recording: equal to what was expected, over at least `atLeast`
// slots, with at most one gap.
void expectFaithful(const Alignment& alignment, size_t atLeast);
