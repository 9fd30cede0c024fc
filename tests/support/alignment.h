// Compares a recording of the sink with the slots that were expected to reach it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

struct Alignment {
    bool equal = false;    // every recorded slot of the tone equals its expected slot: clean
    bool faithful = false; // equal but for what the server does: gaps and jumps
    size_t matched = 0;    // slots compared and found equal
    size_t gaps = 0;       // runs of zeros where the tone should have been (server underruns)
    size_t jumps = 0;      // places where whole quanta were lost or repeated, tone otherwise equal
    size_t startQuantaLost = 0; // whole quanta of the tone's start that the recording lacks
    std::string problem;   // what went wrong, where
    size_t expectedStart = 0; // the expected slot that the recording's first sound matched
    size_t recordedStop = 0;  // where in the recording the comparison ended
    size_t expectedStop = 0;  // the expected slot that it had reached there
};

// How many of a tone's first slots the recorder misses, where it records from before the
// stream starts: on PipeWire none (in 762 comparisons of 3 runs of every recording program);
// a PulseAudio daemon's monitor the first 510 (pulseaudio_test). A recording that misses more
// lost the stream's start.
inline constexpr size_t kRecorderMissedStart = 0;

// What a server's recording may show of its own doings: how many of a tone's first slots its
// monitor misses, and whether the tone may go on further than where it stopped, after an
// underrun by less than the zeros lasted, or without zeros by a few slots: a PulseAudio daemon
// then drops part of what came late (510 zeros, and the tone 164 slots further on, under the
// sanitizers beside a busy loop; or no zeros and the tone 38 to 148 slots on).
struct ServerTraits {
    size_t missedStart = kRecorderMissedStart;
    bool dropsLateSamples = false;
};

// The recording is aligned with `expected` at its first sound, which may lie at most
// `server.missedStart` slots after the tone's first sound, then compared slot by slot. Only what
// the server does is passed over, counted, and told in `problem`:
// - a gap: a run of zeros where the tone should be, after which the tone goes on at the very
//   next expected slot, as after an underrun (the stream was not asked for samples), or, where
//   the server drops late samples, at most as many slots further on as the zeros lasted;
// - where the server drops late samples, the tone a few slots further on without zeros, at
//   most 256;
// - a jump by whole quanta of the graph (512 frames), lost or repeated, at most 8 of them;
//   where the tone repeats itself sooner, as at 1000 Hz every 882 slots, the jump is told
//   only modulo that period, and the message says so;
// - one channel from another cycle than the other, or silent, for at most two quanta; at the
//   tone's start, silent for whole quanta while the other begins the tone;
// - the tone's first quantum or two missing, the tone going on from there: a stream whose
//   first cycle came too late; told as the server's only where it counted a late cycle.
// Anything else is a difference, and the recording is not faithful.
Alignment alignRecording(const std::vector<int16_t>& recorded, const std::vector<int16_t>& expected,
                         ServerTraits server = {});

// A recording equal to what was expected but for what the server does: such a take is
// recorded again. A start that lacks whole quanta is the server's only where it counted
// `lateCycles` meanwhile; without one our library lost it.
bool serverDisturbed(const Alignment& alignment, size_t lateCycles);

// A recording and its comparisons.
struct Take {
    std::vector<int16_t> recorded;
    std::vector<Alignment> alignments;
    size_t lateCycles = 0; // counted by the server while it recorded a start that was lost
};

// Runs `attempt` and, while the server disturbed one of its recordings that was otherwise
// equal, again `pause` later, twice at most, saying so on `log` in one line a retake, which
// scripts/repeat-recordings.sh counts. In this machine's bad spells, in which wake-ups across
// its virtual CPUs stall for milliseconds, many takes are disturbed, but seldom three in a
// row. The server's profile counts its late cycles during each attempt (LateCycles), for a
// take that lost the start of a tone. With NFGEN_RECORDINGS=DIR every take that is not clean
// is kept there, as raw 16-bit stereo at 44100 Hz named after the test and its attempt, for a
// failure to be traced to its cause.
Take withRetriesForServerDisturbance(const std::function<Take()>& attempt,
                                     std::chrono::milliseconds pause = std::chrono::seconds(3),
                                     std::ostream& log = std::cout);

// The test's verdict on a recording: clean, every slot equal to what was expected with no gap
// and no jump, over at least `atLeast` slots.
void expectClean(const Alignment& alignment, size_t atLeast);
