// The comparison of recordings tells what the server does to a take (runs of zeros after which
// the tone goes on where it left off, whole quanta lost or repeated, one channel from another
// cycle for a quantum or two) from any other difference, which no second take may excuse; and
// only a take with none of them is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "alignment.h"
#include "generator.h"
#include "little_endian.h"
#include "offline_tone.h"
#include "recording_analysis.h"

namespace {

constexpr size_t kQuantum = 2 * 512;
constexpr size_t kAt = 100000; // where the take is disturbed

struct Disturbance {
    const char* name;
    std::function<void(std::vector<int16_t>&)> apply;
    bool equal;
    bool serverDisturbed;
    size_t gaps;
    size_t jumps;
};

void PrintTo(const Disturbance& d, std::ostream* os)
{
    *os << d.name;
}

class Comparison : public testing::TestWithParam<Disturbance> {};

TEST_P(Comparison, TellsTheServersDisturbancesFromWrongSamples)
{
    const auto expected = offlineTone(kDefaultTone, 4 * kSlotsPerSecond);
    // The recording misses the stream's first slots and holds silence after it.
    std::vector<int16_t> recorded(expected.begin() + 30, expected.begin() + 3 * kSlotsPerSecond);
    recorded.insert(recorded.end(), 4000, 0);
    GetParam().apply(recorded);

    const Alignment alignment = alignRecording(recorded, expected, {30});
    EXPECT_EQ(alignment.equal, GetParam().equal) << alignment.problem;
    EXPECT_EQ(serverDisturbed(alignment, 0), GetParam().serverDisturbed) << alignment.problem;
    EXPECT_EQ(alignment.gaps, GetParam().gaps);
    EXPECT_EQ(alignment.jumps, GetParam().jumps);
    EXPECT_EQ(alignment.expectedStart, 30u);
}

void zeros(std::vector<int16_t>& r, size_t at, size_t count)
{
    r.insert(r.begin() + at, count, 0);
}

// One channel, the one of slot `at`, holds for `count` slots what lies `shift` slots away.
void shiftChannel(std::vector<int16_t>& r, size_t at, size_t count, long shift)
{
    const std::vector<int16_t> before = r;
    for (size_t i = at; i < at + count; i += 2)
        r[i] = before[static_cast<size_t>(static_cast<long>(i) + shift)];
}

INSTANTIATE_TEST_SUITE_P(
    Alignment, Comparison,
    testing::Values(
        Disturbance{"Untouched", [](auto&) {}, true, false, 0, 0},
        Disturbance{"OneGap", [](auto& r) { zeros(r, kAt, kQuantum); }, false, true, 1, 0},
        Disturbance{"TwoGaps",
                    [](auto& r) {
                        zeros(r, kAt, kQuantum);
                        zeros(r, 2 * kAt, 2 * kQuantum);
                    },
                    false, true, 2, 0},
        Disturbance{"TwoQuantaLost",
                    [](auto& r) { r.erase(r.begin() + kAt, r.begin() + kAt + 2 * kQuantum); },
                    false, true, 0, 1},
        Disturbance{"OneQuantumRepeated",
                    [](auto& r) {
                        const std::vector<int16_t> again(r.begin() + kAt - kQuantum, r.begin() + kAt);
                        r.insert(r.begin() + kAt, again.begin(), again.end());
                    },
                    false, true, 0, 1},
        // The right channel of two quanta from the cycle after the left's.
        Disturbance{"OneChannelAQuantumAhead",
                    [](auto& r) { shiftChannel(r, kAt + 1, 2 * kQuantum, kQuantum); }, false, true,
                    0, 1},
        Disturbance{"OneChannelSilentForAQuantum",
                    [](auto& r) {
                        for (size_t i = kAt + 1; i < kAt + 1 + kQuantum; i += 2)
                            r[i] = 0;
                    },
                    false, true, 0, 1},
        Disturbance{"OneChannelTwoQuantaBehind",
                    [](auto& r) { shiftChannel(r, kAt, kQuantum, -2L * kQuantum); }, false, true,
                    0, 1},
        // A recorder that missed a cycle: the quantum's slots silent, the tone's time gone on.
        Disturbance{"AQuantumLostToSilence",
                    [](auto& r) { std::fill(r.begin() + kAt, r.begin() + kAt + kQuantum, 0); },
                    false, true, 0, 1},
        // None is anything the server does: no second take.
        Disturbance{"ASlotChanged", [](auto& r) { r[kAt] += 1; }, false, false, 0, 0},
        // Silence for less than a quantum while the tone's time went on: no underrun's.
        Disturbance{"ZerosInPlaceOfHalfAQuantum",
                    [](auto& r) { std::fill(r.begin() + kAt, r.begin() + kAt + kQuantum / 2, 0); },
                    false, false, 0, 0},
        Disturbance{"ZerosAfterWhichTheToneGoesOnLater",
                    [](auto& r) {
                        zeros(r, kAt, kQuantum);
                        r.erase(r.begin() + kAt + kQuantum, r.begin() + kAt + kQuantum + 300);
                    },
                    false, false, 0, 0},
        Disturbance{"OneChannelAQuantumAheadForThreeQuanta",
                    [](auto& r) { shiftChannel(r, kAt + 1, 3 * kQuantum, kQuantum); }, false,
                    false, 0, 0},
        Disturbance{"OneChannelLessThanAQuantumAhead",
                    [](auto& r) { shiftChannel(r, kAt, kQuantum, 300); }, false, false, 0, 0},
        Disturbance{"LessThanAQuantumLost",
                    [](auto& r) { r.erase(r.begin() + kAt, r.begin() + kAt + 300); }, false,
                    false, 0, 0}),
    [](const auto& info) { return info.param.name; });

// Sound in front of the tone that no stream of the take played: the verdict says where the
// tone itself begins, so that a failed take tells a foreign start from a wrong tone.
TEST(Alignment, AForeignStartSaysWhereTheToneBegins)
{
    const auto expected = offlineTone(kDefaultTone, 4 * kSlotsPerSecond);
    std::vector<int16_t> recorded(500, 7);
    recorded.insert(recorded.end(), expected.begin(), expected.begin() + kSlotsPerSecond);

    const Alignment alignment = alignRecording(recorded, expected);
    EXPECT_FALSE(alignment.faithful);
    EXPECT_NE(alignment.problem.find("nowhere in the expected slots"), std::string::npos)
        << alignment.problem;
    EXPECT_NE(alignment.problem.find("which the recording holds from slot 501"), std::string::npos)
        << alignment.problem;
}

// A recording whose first sound lies further into the tone than the recorder was seen to miss
// is wrong: the stream's start was lost.
TEST(Alignment, AStartLaterThanTheRecorderMissesIsWrong)
{
    const auto expected = offlineTone(kDefaultTone, 4 * kSlotsPerSecond);
    const std::vector<int16_t> recorded(expected.begin() + kRecorderMissedStart + 2,
                                        expected.begin() + kSlotsPerSecond);
    const Alignment late = alignRecording(recorded, expected);
    EXPECT_FALSE(late.faithful);
    EXPECT_NE(late.problem.find("slots of the tone's start"), std::string::npos) << late.problem;
    EXPECT_TRUE(alignRecording(recorded, expected, {kRecorderMissedStart + 2}).equal);
}

// A stream whose first cycle came too late for the sink loses it, and the tone goes on from its
// second quantum: that is the server's where it counted a late cycle during the take, and our
// library's where it did not. More than two quanta, or less than one, is wrong either way.
TEST(Alignment, AStartThatLacksWholeQuantaIsTheServersOnlyWhereItCountedALateCycle)
{
    struct Case {
        double frequency; // 1000 Hz repeats itself every 882 slots, 17777 Hz within no quantum
        size_t lost;      // slots of the tone's start that the recording lacks
        bool faithful;
        size_t quanta;
    };
    for (const Case& c : {Case{1000.0, kQuantum, true, 1}, Case{17777.0, kQuantum, true, 1},
                          Case{17777.0, 2 * kQuantum, true, 2},
                          Case{17777.0, 3 * kQuantum, false, 0},
                          Case{17777.0, kQuantum / 2, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.lost) + " slots");
        const auto expected = offlineTone({c.frequency, 16383.5}, 4 * kSlotsPerSecond);
        std::vector<int16_t> recorded(3000, 0);
        recorded.insert(recorded.end(), expected.begin() + static_cast<long>(c.lost),
                        expected.begin() + 2 * kSlotsPerSecond);

        const Alignment alignment = alignRecording(recorded, expected);
        EXPECT_EQ(alignment.faithful, c.faithful) << alignment.problem;
        EXPECT_FALSE(alignment.equal);
        EXPECT_EQ(alignment.startQuantaLost, c.quanta);
        EXPECT_FALSE(serverDisturbed(alignment, 0)) << alignment.problem;
        EXPECT_EQ(serverDisturbed(alignment, 1), c.faithful) << alignment.problem;
        if (c.faithful) {
            EXPECT_EQ(alignment.matched, 2 * kSlotsPerSecond - c.lost);
        }
    }
}

// A jump is told as whole quanta only modulo the tone's period: at 17777 Hz the tone does not
// repeat within a jump's reach, and 142 slots lost is a difference; at 1000 Hz (882 slots) it
// looks like one quantum lost, and the message says that it may be less.
TEST(Alignment, AJumpIsToldAsWholeQuantaOnlyModuloTheTonesPeriod)
{
    struct Case {
        double frequency;
        bool faithful;
        const char* said;
    };
    for (const Case& c : {Case{17777.0, false, "the recording goes on from expected slot"},
                          Case{1000.0, true, "a multiple of 882"}}) {
        SCOPED_TRACE(c.frequency);
        const auto expected = offlineTone({c.frequency, 16383.5}, 4 * kSlotsPerSecond);
        std::vector<int16_t> recorded(expected.begin(), expected.begin() + 3 * kSlotsPerSecond);
        recorded.erase(recorded.begin() + kAt, recorded.begin() + kAt + 142);
        const Alignment alignment = alignRecording(recorded, expected);
        EXPECT_EQ(alignment.faithful, c.faithful) << alignment.problem;
        EXPECT_FALSE(alignment.equal);
        EXPECT_NE(alignment.problem.find(c.said), std::string::npos) << alignment.problem;
    }
}

// The tone's start in one channel a cycle before the other's: where the other channel then
// runs a quantum behind it, or is silent for whole quanta (its link made a cycle late), for up
// to two quanta, the start is found and the take counts as disturbed; silence longer, or for
// less than a quantum, makes the take wrong.
TEST(Alignment, AStartWithOneChannelAheadIsADisturbanceForWholeQuantaUpToTwo)
{
    struct Start {
        const char* name;
        std::function<void(std::vector<int16_t>&, size_t)> apply; // the tone begins at slot
        bool faithful;
        size_t expectedStart;
    };
    const auto silence = [](size_t channel, size_t slots) {
        return [channel, slots](std::vector<int16_t>& r, size_t tone) {
            for (size_t i = tone + channel; i < tone + slots; i += 2)
                r[i] = 0;
        };
    };
    const Start starts[] = {
        {"the right channel a quantum ahead, the left one behind it",
         [](auto& r, size_t tone) { shiftChannel(r, tone - kQuantum + 1, 2 * kQuantum, kQuantum); },
         true, 1},
        {"the left channel silent for a quantum", silence(0, kQuantum), true, 0},
        {"the right channel silent for a quantum", silence(1, kQuantum), true, 1},
        {"the left channel silent for two quanta", silence(0, 2 * kQuantum), true, 0},
        {"the left channel silent for three quanta", silence(0, 3 * kQuantum), false, 0},
        {"the left channel silent for 300 frames", silence(0, 600), false, 0},
    };
    const auto expected = offlineTone(kDefaultTone, 4 * kSlotsPerSecond);
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        constexpr size_t tone = 3000;
        std::vector<int16_t> recorded(tone, 0);
        recorded.insert(recorded.end(), expected.begin(), expected.begin() + 2 * kSlotsPerSecond);
        start.apply(recorded, tone);

        const Alignment alignment = alignRecording(recorded, expected);
        EXPECT_EQ(alignment.faithful, start.faithful) << alignment.problem;
        if (!start.faithful)
            continue;
        EXPECT_TRUE(serverDisturbed(alignment, 0)) << alignment.problem;
        EXPECT_EQ(alignment.jumps, 1u);
        EXPECT_EQ(alignment.expectedStart, start.expectedStart);
    }
}

// A step of the tone after the server disturbed the take is still found at its slot: the take
// then counts as disturbed, never as wrong.
TEST(Alignment, AStepAfterADisturbanceIsFoundAtItsSlot)
{
    const SineTone before = kDefaultTone;
    const SineTone after{1010.0, 16383.5};
    const auto played = offlineTone(before, 4 * kSlotsPerSecond, 150000, after);
    struct Case {
        const char* name;
        std::function<void(std::vector<int16_t>&)> apply;
    };
    for (const Case& c :
         {Case{"a gap", [](auto& r) { zeros(r, kAt, kQuantum); }},
          Case{"a lost quantum",
               [](auto& r) { r.erase(r.begin() + kAt, r.begin() + kAt + kQuantum); }}}) {
        std::vector<int16_t> recorded(played.begin(), played.begin() + 3 * kSlotsPerSecond);
        c.apply(recorded);
        const Alignment alignment = alignAcrossAStep(recorded, before, after).alignments.front();
        EXPECT_TRUE(alignment.faithful) << c.name << ": " << alignment.problem;
        EXPECT_FALSE(alignment.equal) << c.name;
        EXPECT_TRUE(serverDisturbed(alignment, 0)) << c.name;
    }
}

TEST(Alignment, OnlyATakeThatTheServerDisturbedIsRecordedAgainTwiceAtMost)
{
    Alignment disturbed;
    disturbed.faithful = true;
    disturbed.jumps = 1;
    disturbed.problem = "a made-up take of this test";
    Alignment wrong;
    Alignment equal;
    equal.faithful = equal.equal = true;
    // A start that lacks a quantum, and whether the server counted late cycles meanwhile.
    Alignment lostStart = disturbed;
    lostStart.startQuantaLost = 1;
    const auto late = [](Alignment a) { return std::pair{a, size_t{3}}; };
    const auto onTime = [](Alignment a) { return std::pair{a, size_t{0}}; };

    struct Case {
        std::vector<std::pair<Alignment, size_t>> takes; // each attempt's, with its late cycles
        size_t attempts;
        bool lastEqual;
    };
    for (const Case& c :
         {Case{{onTime(equal)}, 1, true}, Case{{onTime(wrong)}, 1, false},
          Case{{onTime(disturbed), onTime(equal)}, 2, true},
          Case{{onTime(disturbed), onTime(wrong)}, 2, false},
          Case{{onTime(disturbed), onTime(disturbed), onTime(equal)}, 3, true},
          Case{{onTime(disturbed), onTime(disturbed), onTime(disturbed), onTime(equal)}, 3, false},
          Case{{late(lostStart), onTime(equal)}, 2, true},
          Case{{onTime(lostStart), onTime(equal)}, 1, false}}) {
        size_t attempts = 0;
        // Kept out of the test's output, where a maintainer looks for real takes.
        std::ostringstream log;
        const Take take = withRetriesForServerDisturbance(
            [&] {
                const auto& [alignment, lateCycles] = c.takes[attempts++];
                return Take{{}, {alignment}, lateCycles};
            },
            std::chrono::milliseconds(0), log);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(take.alignments.front().equal, c.lastEqual);
        const std::string said = log.str();
        size_t retries = 0;
        for (size_t at = said.find("recording once more"); at != std::string::npos;
             at = said.find("recording once more", at + 1))
            ++retries;
        EXPECT_EQ(retries, c.attempts - 1) << said;
    }
}

// After an underrun a PulseAudio daemon drops part of what came late: zeros, and then the tone
// further on than where it stopped, by less than the zeros lasted; or, without zeros, the tone a
// few slots on. Where the server does that, it is an underrun; elsewhere, or further on than
// the zeros lasted, or than the daemon was seen to skip, a difference.
TEST(Alignment, ZerosAfterWhichTheToneGoesOnLessFurtherThanTheyLastedAreAnUnderrunOfPulseAudio)
{
    // A tone that does not repeat itself within the zeros' length.
    const auto expected = offlineTone({17777.0, 16383.5}, 4 * kSlotsPerSecond);
    const auto underrun = [&expected](size_t dropped, size_t zeros = 510) {
        std::vector<int16_t> r(expected.begin(), expected.begin() + 3 * kSlotsPerSecond);
        r.erase(r.begin() + kAt, r.begin() + static_cast<long>(kAt + dropped));
        r.insert(r.begin() + kAt, zeros, 0);
        return r;
    };
    // As was recorded without zeros: the tone 148 slots on.
    const Alignment skipped = alignRecording(underrun(148, 0), expected, {0, true});
    EXPECT_TRUE(serverDisturbed(skipped, 0)) << skipped.problem;
    EXPECT_EQ(skipped.jumps, 1u);
    EXPECT_FALSE(alignRecording(underrun(148, 0), expected).faithful);
    EXPECT_FALSE(alignRecording(underrun(400, 0), expected, {0, true}).faithful);
    // As was recorded: 510 zeros in place of the tone's next 164 slots.
    const std::vector<int16_t> asRecorded = underrun(164);
    const Alignment onPulseAudio = alignRecording(asRecorded, expected, {0, true});
    EXPECT_TRUE(serverDisturbed(onPulseAudio, 0)) << onPulseAudio.problem;
    EXPECT_EQ(onPulseAudio.gaps, 1u);
    EXPECT_FALSE(alignRecording(asRecorded, expected).faithful);
    EXPECT_FALSE(alignRecording(underrun(600), expected, {0, true}).faithful);
}

// A sweep as the window plays it: 300 to 400 Hz at 50 %, 1 Hz more every 25 ms, with the phase
// going on across each step, then silence.
std::vector<int16_t> offlineSweep()
{
    Phase = 0;
    Amplitude = 16383.5;
    std::vector<int16_t> slots;
    std::vector<int16_t> step(2 * 1102);
    for (int hz = 300; hz <= 400; ++hz) {
        Frequency = hz;
        SineStreamProc(0, step.data(), static_cast<uint32_t>(step.size() * sizeof(int16_t)),
                       nullptr);
        decodeLittleEndian(step);
        slots.insert(slots.end(), step.begin(), step.end());
    }
    slots.resize(slots.size() + kSlotsPerSecond / 2, 0);
    return slots;
}

// Clean only as played: a gap and lost quanta, what the server does, are told, so that the take
// is recorded again and no fit runs over it.
TEST(SweepContinuity, TellsAGapAndALostQuantumFromACleanSweep)
{
    const std::vector<int16_t> clean = offlineSweep();
    const Alignment asPlayed = sweepContinuityOf(clean);
    EXPECT_TRUE(asPlayed.equal) << asPlayed.problem;

    std::vector<int16_t> gap = clean;
    std::fill(gap.begin() + kAt, gap.begin() + kAt + kQuantum, 0);
    const Alignment withGap = sweepContinuityOf(gap);
    EXPECT_FALSE(withGap.equal);
    EXPECT_EQ(withGap.gaps, 1u) << withGap.problem;

    std::vector<int16_t> lost = clean;
    lost.erase(lost.begin() + kAt, lost.begin() + kAt + kQuantum);
    const Alignment withLoss = sweepContinuityOf(lost);
    EXPECT_FALSE(withLoss.equal);
    EXPECT_EQ(withLoss.gaps, 0u);
    EXPECT_GE(withLoss.jumps, 1u) << withLoss.problem;
    EXPECT_TRUE(withLoss.faithful);
}

} // namespace
