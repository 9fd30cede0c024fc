// The generator's slots against std::sin's, slot for slot, where a faster sine could round
// differently: on and near whole values, at the crests, across the phase's wrap, at every level
// that the window can set, and across live changes of the tone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "generator.h"
#include "little_endian.h"
#include "reference_sine.h"

namespace {

struct Change {
    size_t atSlot;
    double frequency;
    double amplitude;
};

struct Case {
    const char* name;
    double phase;
    double frequency;
    double amplitude;
    size_t slots;
    std::vector<Change> changes = {}; // as the window makes them between two callbacks
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The callback's slots, called anew at each change.
std::vector<int16_t> generated(const Case& c)
{
    Phase = c.phase;
    Frequency = c.frequency;
    Amplitude = c.amplitude;
    std::vector<int16_t> slots(c.slots);
    size_t done = 0;
    for (size_t i = 0; i <= c.changes.size(); ++i) {
        const size_t end = i < c.changes.size() ? c.changes[i].atSlot : c.slots;
        SineStreamProc(0, slots.data() + done, static_cast<uint32_t>(2 * (end - done)), nullptr);
        done = end;
        if (i < c.changes.size()) {
            Frequency = c.changes[i].frequency;
            Amplitude = c.changes[i].amplitude;
        }
    }
    decodeLittleEndian(slots);
    return slots;
}

struct Expected {
    std::vector<int16_t> slots;
    double phase; // after the last slot
};

Expected expected(const Case& c)
{
    std::vector<int16_t> slots(c.slots);
    double phase = c.phase, frequency = c.frequency, amplitude = c.amplitude;
    size_t next = 0;
    for (size_t slot = 0; slot < c.slots; ++slot) {
        if (next < c.changes.size() && c.changes[next].atSlot == slot) {
            frequency = c.changes[next].frequency;
            amplitude = c.changes[next].amplitude;
            ++next;
        }
        slots[slot] = referenceSlot(phase, amplitude);
        phase = referenceNextPhase(phase, frequency);
    }
    return {slots, phase};
}

class StdSinSlots : public testing::TestWithParam<Case> {};

TEST_P(StdSinSlots, EverySlotAsStdSinMakesIt)
{
    const Case& c = GetParam();
    const Expected want = expected(c);
    const std::vector<int16_t> got = generated(c);
    size_t differing = 0, first = 0;
    for (size_t slot = 0; slot < c.slots; ++slot)
        if (want.slots[slot] != got[slot] && differing++ == 0)
            first = slot;
    EXPECT_EQ(differing, 0u) << "first at slot " << first << ": " << got[first] << " where "
                             << want.slots[first] << " is std::sin's";
    // A phase off by a rounding shows in few slots, but in every slot after it.
    EXPECT_EQ(Phase.load(), want.phase);
}

constexpr double kHalf = 16383.5, kFull = 32767.0, kDouble = 65534.0;
constexpr size_t kSecond = 2 * SampleRate;

INSTANTIATE_TEST_SUITE_P(
    SineExactness, StdSinSlots,
    testing::Values(
        Case{"Default1000HzFromPhase0", 0.0, 1000.0, kHalf, kSecond},
        Case{"Lowest1Hz", 0.0, 1.0, kFull, kSecond},
        Case{"Highest22000Hz", 0.0, 22000.0, kFull, kSecond},
        Case{"AliasedAbove22050Hz", 0.0, 30000.0, kHalf, kSecond},
        // Crests that fall on full scale: sin is 1 there, the slot a whole 32767.
        Case{"CrestsOf441HzAt100Percent", 0.0, 441.0, kFull, kSecond},
        Case{"Silent0Percent", 0.3, 1000.0, 0.0, 4096},
        Case{"Clipped200Percent", 0.0, 1000.0, kDouble, kSecond},
        Case{"Inverted200Percent", 0.0, 1000.0, -kDouble, kSecond},
        // std::sin(pi / 6) is just below 0.5: 9999.999999999998, truncated to 9999.
        Case{"HeldOnAWholeValueJustBelow", 1.0 / 6, 0.0, 20000.0, 64},
        Case{"HeldOnAWholeValueAtAQuarter", 0.25, 0.0, 16383.5 * 2, 64},
        Case{"HeldAtZero", 3.0, 0.0, kFull, 64},
        Case{"AcrossThePhasesWrap", PhaseWrap - 50.0, 22000.0, kDouble, 8192},
        Case{"BackwardsAcrossThePhasesWrap", -PhaseWrap + 50.0, -22000.0, kDouble, 8192},
        // Steps of a quarter, which every add takes exactly, on both sides of the wrap.
        Case{"AcrossTheWrapInExactSteps", PhaseWrap - 50.0, 11025.0, kFull, 8192},
        Case{"BackwardsAcrossTheWrapInExactSteps", -PhaseWrap + 50.0, -11025.0, kFull, 8192},
        Case{"JustBelowTheWrapWhereTheBoundIsWidest", PhaseWrap - 1e-3, 1.0, kDouble, 8192},
        // Each power of two that the phase passes makes each add of the step round to
        // another amount.
        Case{"UpThroughAPowerOfTwo", 65536.0 - 200.0, 22000.0, kFull, 8192},
        Case{"UpThroughZeroAndTheSmallestPowers", -0.05, 1000.0, kFull, 8192},
        Case{"DownThroughZero", 0.05, -1000.0, kFull, 8192},
        // A step of 1.5 units in the phase's last place, which each add rounds to even: from
        // an odd phase 1 unit, then 2 units each.
        Case{"StepsRoundedToEven", 524288.0 + 0x1p-33, 3.0 * 0x1p-34 * SampleRate, kFull, 4096},
        Case{"StepsOfTheWindow", 0.0, 1000.0, kHalf, kSecond,
             {{1000, 1010.0, kHalf}, {2001, 1010.0, 18021.85}, {2002, 1000.0, 1638.35},
              {50000, 0.0, 1638.35}, {50001, 22000.0, kFull}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
