#include "alignment.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "late_cycles.h"
#include "recording_analysis.h"

namespace {

constexpr size_t kProbe = 64;        // slots that must agree to accept an alignment
constexpr size_t kGapMinimum = 16;   // zeros in a row that make an underrun, not a sample
constexpr size_t kSearchWindow = 2 * kSlotsPerSecond;
// The most that a PulseAudio daemon was seen to skip without zeros (148 slots), with room.
constexpr size_t kMostDroppedWithoutZeros = 256;
constexpr long kQuantumSlots = 2 * 512; // the test server's fixed graph quantum
// The most quanta lost, repeated or replaced by silence at one place that are the server's:
// four times the most that the recorder was seen to lose at once (2). Beyond, the take is wrong.
constexpr long kMostQuanta = 8;
// One channel from another cycle than the other, or silent, was seen for one or two quanta.
constexpr size_t kMostShiftedSlots = 2 * kQuantumSlots;
// A stream late with its first cycle, or two in a row, as the server's profile shows it.
constexpr long kMostStartQuantaLost = 2;
constexpr int kMostRetries = 2;

std::string quantaText(long count)
{
    return std::to_string(count) + (count == 1 ? " quantum" : " quanta");
}

// Whether the recording from `at` on continues expected slot `e`, over the probe's length.
bool continuesAt(const std::vector<int16_t>& recorded, size_t at,
                 const std::vector<int16_t>& expected, size_t e)
{
    return at + kProbe <= recorded.size() && e + kProbe <= expected.size() &&
           std::equal(recorded.begin() + at, recorded.begin() + at + kProbe, expected.begin() + e);
}

// The first position from `from` on where the recording at `at` continues `expected`, on the
// same channel; `expected.size()` if there is none within the window.
size_t find(const std::vector<int16_t>& recorded, size_t at, const std::vector<int16_t>& expected,
            size_t from)
{
    const size_t last = std::min(expected.size(), from + kSearchWindow);
    for (size_t e = from; e + kProbe <= last; ++e) {
        if (e % 2 == at % 2 && continuesAt(recorded, at, expected, e))
            return e;
    }
    return expected.size();
}

// Where the recording at `at` goes on with the tone within half the search window around
// expected slot `near`, or expected.size(): a dropped or repeated stretch, not wrong samples.
size_t findNearby(const std::vector<int16_t>& recorded, size_t at,
                  const std::vector<int16_t>& expected, size_t near)
{
    return find(recorded, at, expected, near > kSearchWindow / 2 ? near - kSearchWindow / 2 : 0);
}

// The first shift by whole quanta, one quantum ahead, one behind, two ahead and so on, in slots,
// for which `fits` holds; 0 if none does. Only these shifts are tried: a tone repeats itself
// after a few periods, so the first match nearby could lie anywhere.
template <typename Fits>
long wholeQuantaShift(const Fits& fits)
{
    for (long quanta = 1; quanta <= kMostQuanta; ++quanta) {
        for (long shift : {quanta * kQuantumSlots, -quanta * kQuantumSlots}) {
            if (fits(shift))
                return shift;
        }
    }
    return 0;
}

// How many whole quanta the recording at `at` has lost (> 0) or repeated (< 0) against
// expected slot `e`; 0 if it goes on at no such place.
long quantaJumped(const std::vector<int16_t>& recorded, size_t at,
                  const std::vector<int16_t>& expected, size_t e)
{
    return wholeQuantaShift([&](long shift) {
               const long slot = static_cast<long>(e) + shift;
               return slot >= 0 && continuesAt(recorded, at, expected, static_cast<size_t>(slot));
           }) /
           kQuantumSlots;
}

// The shortest distance, in slots of one channel and within a jump's reach, at which the
// expected tone repeats itself from slot `e` on; 0 if it does not within that reach. A jump
// of whole quanta is told only modulo it: at 1000 Hz (882 slots) the loss of one quantum
// looks the same as one of 142 slots.
size_t periodOf(const std::vector<int16_t>& expected, size_t e)
{
    for (size_t s = 2; s <= static_cast<size_t>(kMostQuanta * kQuantumSlots); s += 2) {
        if (e + s + kProbe <= expected.size() &&
            std::equal(expected.begin() + static_cast<long>(e), expected.begin() + static_cast<long>(e + kProbe),
                       expected.begin() + static_cast<long>(e + s)))
            return s;
    }
    return 0;
}

// For a loss told in whole quanta at expected slot `e`: that it may be less by the tone's own
// period, where the tone repeats itself within a jump's reach; empty where it does not.
std::string periodNote(const std::vector<int16_t>& expected, size_t e)
{
    const size_t period = periodOf(expected, e);
    return period == 0 ? "" : " (or as many slots less a multiple of " + std::to_string(period) +
                                  ", after which the tone repeats)";
}

// Expected slot `slot`, silence before the first.
int16_t expectedAt(const std::vector<int16_t>& expected, long slot)
{
    return slot < 0 ? 0 : expected[static_cast<size_t>(slot)];
}

// Where the recording's first sound at `at` goes on with the tone a whole quantum or two after
// its start, and by how many: {0, 0} if it does at neither. A stream whose first cycle came too
// late for the sink loses it so, and the tone goes on from the next.
std::pair<size_t, long> lostStartQuanta(const std::vector<int16_t>& recorded, size_t at,
                                         const std::vector<int16_t>& expected)
{
    const size_t first = firstSoundOf(expected);
    // The slot of the tone's first frame in the channel of `at`.
    const size_t start = first - first % 2 + at % 2;
    for (long quanta = 1; quanta <= kMostStartQuantaLost; ++quanta) {
        const size_t slot = start + static_cast<size_t>(quanta * kQuantumSlots);
        if (continuesAt(recorded, at, expected, slot))
            return {slot, quanta};
    }
    return {0, 0};
}

// In place of a shift: the channel holds silence.
constexpr long kSilent = LONG_MIN;

// Whether the recording from `at` on holds, over `length` slots, expected slot e + `shift` and
// so on in the channel of `at` (or silence), and expected slot e + 1 and so on in the other.
bool oneChannelShifted(const std::vector<int16_t>& recorded, size_t at,
                       const std::vector<int16_t>& expected, long e, long shift, size_t length)
{
    if (at + length > recorded.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        const bool own = i % 2 == 0;
        if (own && shift == kSilent) {
            if (recorded[at + i] != 0)
                return false;
            continue;
        }
        const long slot = e + static_cast<long>(i) + (own ? shift : 0);
        if (slot >= static_cast<long>(expected.size()) ||
            recorded[at + i] != expectedAt(expected, slot))
            return false;
    }
    return true;
}

// How many slots one channel of the recording runs ahead of (> 0) or behind (< 0) the other
// from `at` on, in whole quanta, or kSilent where it is silent, while the other channel goes
// on with expected slot e + 1; 0 if neither. A recorder does that that took one channel's
// buffer of the sink's monitor from another cycle than the other's, or none.
long channelShift(const std::vector<int16_t>& recorded, size_t at,
                  const std::vector<int16_t>& expected, long e)
{
    if (oneChannelShifted(recorded, at, expected, e, kSilent, kProbe))
        return kSilent;
    return wholeQuantaShift(
        [&](long shift) { return oneChannelShifted(recorded, at, expected, e, shift, kProbe); });
}

// How many slots from `at` on, in whole frames, keep one channel shifted by `shift` slots.
size_t shiftedStretch(const std::vector<int16_t>& recorded, size_t at,
                      const std::vector<int16_t>& expected, long e, long shift, size_t end)
{
    size_t length = 0;
    while (at + length + 2 <= end &&
           oneChannelShifted(recorded, at + length, expected, e + static_cast<long>(length), shift,
                             2))
        length += 2;
    return length;
}

std::string channelShiftText(size_t at, long shift, size_t stretch)
{
    const std::string how = shift == kSilent
                                ? "was silent"
                                : "ran " + quantaText(std::abs(shift) / kQuantumSlots) +
                                      (shift > 0 ? " ahead of" : " behind") + " the other";
    return "from slot " + std::to_string(at) + " of the recording one channel " + how + " for " +
           std::to_string(stretch / 2) + " frames; ";
}

// Where the recording's first sound at `at` is one channel's tone that runs whole quanta ahead
// of the other's, still silent: the expected slot of the silent channel (before the first, so
// negative) and the shift; {0, 0} if it is not so.
std::pair<long, long> shiftedStart(const std::vector<int16_t>& recorded, size_t at,
                                   const std::vector<int16_t>& expected)
{
    for (long quanta = 1; quanta <= kMostQuanta; ++quanta) {
        const long shift = quanta * kQuantumSlots;
        for (long e = -shift; e < 0; ++e) {
            if ((e + shift) % 2 == static_cast<long>(at % 2) &&
                oneChannelShifted(recorded, at, expected, e, shift, kProbe))
                return {e, shift};
        }
    }
    return {0, 0};
}

std::string firstSlots(const std::vector<int16_t>& slots, size_t at)
{
    std::string text;
    for (size_t i = at; i < std::min(slots.size(), at + 6); ++i)
        text += (i == at ? "" : ", ") + std::to_string(slots[i]);
    return text;
}

// Where the expected tone's own start shows in the recording, if anywhere: tells a foreign
// stretch in front of the tone (from before the stream played) from a tone that differs.
std::string whereTheExpectedStartShows(const std::vector<int16_t>& recorded, size_t r,
                                       const std::vector<int16_t>& expected)
{
    const size_t e = firstSoundOf(expected);
    std::string text = "; recording slot " + std::to_string(r) + " on: " +
                       firstSlots(recorded, r) + "; expected slot " + std::to_string(e) +
                       " on: " + firstSlots(expected, e);
    for (size_t at = r; at + kProbe <= recorded.size(); ++at) {
        if (at % 2 == e % 2 && continuesAt(recorded, at, expected, e))
            return text + ", which the recording holds from slot " + std::to_string(at);
    }
    return text + ", which the recording holds nowhere";
}

// How many whole quanta, at most kMostQuanta, a run of `zeros` slots is: the tone's own
// zero slots (at 1000 Hz every 441st) may stand at either end of it.
long wholeQuanta(size_t zeros)
{
    constexpr long kToneOwnZeros = 2;
    const long quanta = (static_cast<long>(zeros) + kQuantumSlots / 2) / kQuantumSlots;
    const long rest = static_cast<long>(zeros) - quanta * kQuantumSlots;
    return quanta <= kMostQuanta && rest >= -kToneOwnZeros && rest <= kToneOwnZeros ? quanta : 0;
}

// Where the recording's first sound at `at` is one channel's start of the tone while the other
// is silent, for whole quanta, then goes on in time with it: the expected slot of the silent
// channel's first slot (at - 1 in the recording, which holds silence) and the silence's length
// in slots; {0, 0} if it is not so. PipeWire does that at times: it activates the link of each
// channel of a new stream on its own, and the sink then gets one channel a cycle late, as a
// second, native recorder shows just the same.
std::pair<long, size_t> silentChannelStart(const std::vector<int16_t>& recorded, size_t at,
                                           const std::vector<int16_t>& expected, size_t end)
{
    // The expected slot of the tone's first sound in the channel of `at`.
    const size_t first = firstSoundOf(expected);
    const size_t e = first + (first % 2 == at % 2 ? 0 : 1);
    if (at == 0 || !oneChannelShifted(recorded, at - 1, expected, static_cast<long>(e) - 1,
                                      kSilent, kProbe))
        return {0, 0};
    const size_t stretch =
        shiftedStretch(recorded, at - 1, expected, static_cast<long>(e) - 1, kSilent, end);
    if (wholeQuanta(stretch) == 0 ||
        !continuesAt(recorded, at - 1 + stretch, expected, e - 1 + stretch))
        return {0, 0};
    return {static_cast<long>(e) - 1, stretch};
}

// How many slots further on than expected slot `e`, in steps of `step` and less than `limit`,
// the recording at `at` goes on with the tone; 0 if it does not. A PulseAudio daemon does that
// where it skips what came late: after the zeros of an underrun, by less than they lasted, or
// without zeros, by a few frames (seen 38 to 148 slots on, in the middle of the stream's
// buffers, in the sink's own recording too).
size_t droppedAhead(const std::vector<int16_t>& recorded, size_t at,
                    const std::vector<int16_t>& expected, size_t e, size_t step, size_t limit)
{
    for (size_t ahead = step; ahead < limit; ahead += step) {
        if (continuesAt(recorded, at, expected, e + ahead))
            return ahead;
    }
    return 0;
}

bool zerosFrom(const std::vector<int16_t>& slots, size_t at)
{
    return at + kGapMinimum <= slots.size() &&
           std::all_of(slots.begin() + at, slots.begin() + at + kGapMinimum,
                       [](int16_t s) { return s == 0; });
}

} // namespace

Alignment alignRecording(const std::vector<int16_t>& recorded, const std::vector<int16_t>& expected,
                         ServerTraits server)
{
    Alignment result;
    size_t r = firstSoundOf(recorded);
    if (r == recorded.size()) {
        result.problem = "the recording is silent";
        return result;
    }
    const size_t end = endOfSoundOf(recorded);
    // One channel shifted by `shift` for `stretch` slots from r on, the other at expected slot
    // `at`: a disturbance of the recorder's for a quantum or two, passed over; the expected slot
    // after it. Longer, the take is wrong.
    const auto passShift = [&](long at, long shift, size_t stretch) {
        result.problem += channelShiftText(r, shift, stretch);
        if (stretch > kMostShiftedSlots) {
            result.problem += "longer than the recorder was seen to do; ";
            return expected.size();
        }
        ++result.jumps;
        result.matched += stretch;
        r += stretch;
        return static_cast<size_t>(at + static_cast<long>(stretch));
    };
    size_t e = find(recorded, r, expected, 0);
    result.recordedStop = r;
    result.expectedStart = e;
    if (e == expected.size()) {
        if (const auto [silent, stretch] = silentChannelStart(recorded, r, expected, end);
            stretch != 0) {
            result.problem += "at the tone's start ";
            result.expectedStart = static_cast<size_t>(silent);
            --r;
            e = passShift(silent, kSilent, stretch);
            if (e == expected.size())
                return result;
        } else if (const auto [silent, shift] = shiftedStart(recorded, r, expected); shift != 0) {
            const size_t stretch = shiftedStretch(recorded, r, expected, silent, shift, end);
            if (silent + static_cast<long>(stretch) >= 0) {
                result.expectedStart = static_cast<size_t>(silent + shift);
                e = passShift(silent, shift, stretch);
                if (e == expected.size())
                    return result;
            }
        }
    }
    if (e == expected.size()) {
        result.problem = "the start of the recording is nowhere in the expected slots" +
                         whereTheExpectedStartShows(recorded, r, expected);
        return result;
    }
    if (const size_t missed = result.expectedStart - std::min(result.expectedStart, firstSoundOf(expected));
        missed > server.missedStart) {
        const auto [start, quanta] = lostStartQuanta(recorded, r, expected);
        if (quanta == 0) {
            result.problem = "the recording's first sound is expected slot " +
                             std::to_string(result.expectedStart) + ": it missed " +
                             std::to_string(missed) + " slots of the tone's start, where the recorder misses at most " +
                             std::to_string(server.missedStart);
            return result;
        }
        ++result.jumps;
        result.startQuantaLost = quanta;
        result.problem += "the recording lacks the tone's first " + quantaText(quanta) +
                          periodNote(expected, start) + "; ";
        result.expectedStart = start;
        e = start;
    }
    while (r < end) {
        result.recordedStop = r;
        result.expectedStop = e;
        if (e >= expected.size()) {
            result.problem = "the recording goes on beyond the expected slots";
            return result;
        }
        if (recorded[r] == expected[e]) {
            ++r;
            ++e;
            ++result.matched;
            continue;
        }
        if (!zerosFrom(recorded, r)) {
            if (const long quanta = quantaJumped(recorded, r, expected, e); quanta != 0) {
                ++result.jumps;
                result.problem += "at slot " + std::to_string(r) + " the recording " +
                                  (quanta > 0 ? "lost " : "repeated ") +
                                  quantaText(std::abs(quanta)) + periodNote(expected, e) + "; ";
                e = static_cast<size_t>(static_cast<long>(e) + quanta * kQuantumSlots);
                continue;
            }
            if (const size_t ahead =
                    server.dropsLateSamples
                        ? droppedAhead(recorded, r, expected, e, 2, kMostDroppedWithoutZeros + 1)
                        : 0;
                ahead != 0) {
                ++result.jumps;
                result.problem += "at slot " + std::to_string(r) + " the tone goes on " +
                                  std::to_string(ahead) +
                                  " slots further on, without zeros (the server dropped what "
                                  "came late); ";
                e += ahead;
                continue;
            }
            const long at = static_cast<long>(e);
            if (const long shift = channelShift(recorded, r, expected, at); shift != 0) {
                e = passShift(at, shift, shiftedStretch(recorded, r, expected, at, shift, end));
                if (e == expected.size())
                    return result;
                continue;
            }
            // Where the tone picks up again tells a dropped or repeated stretch from wrong
            // samples.
            const size_t resumes = findNearby(recorded, r, expected, e);
            result.problem += "slot " + std::to_string(r) + " of the recording is " +
                             std::to_string(recorded[r]) + ", expected slot " + std::to_string(e) +
                             " is " + std::to_string(expected[e]) +
                             (resumes == expected.size()
                                  ? "; the recording does not go on with the tone nearby"
                                  : "; the recording goes on from expected slot " +
                                        std::to_string(resumes));
            return result;
        }
        // An underrun of the server: its sink got nothing for a while, and the stream then went
        // on where it had left off, at the very next expected slot.
        const size_t gapStart = r;
        while (r < end && recorded[r] == 0)
            ++r;
        // Or whole quanta of the recording replaced by silence while the tone's time went on,
        // which a recorder that missed its cycles shows (fault_test under load, once).
        const size_t zeros = r - gapStart;
        const long silencedQuanta = wholeQuanta(zeros);
        if (!continuesAt(recorded, r, expected, e) && silencedQuanta != 0 &&
            continuesAt(recorded, r, expected, e + zeros)) {
            ++result.jumps;
            result.problem += "at slots " + std::to_string(gapStart) + " to " + std::to_string(r) +
                              " the recording lost " + quantaText(silencedQuanta) +
                              " to silence; ";
            e += zeros;
            continue;
        }
        if (!continuesAt(recorded, r, expected, e) && server.dropsLateSamples) {
            if (const size_t ahead = droppedAhead(recorded, r, expected, e, 1, zeros); ahead != 0) {
                ++result.gaps;
                result.problem += "zeros at slots " + std::to_string(gapStart) + " to " +
                                  std::to_string(r) + ", after which the tone goes on " +
                                  std::to_string(ahead) +
                                  " slots further on (the server dropped what came late); ";
                e += ahead;
                continue;
            }
        }
        if (!continuesAt(recorded, r, expected, e)) {
            const size_t resumes = findNearby(recorded, r, expected, e);
            result.problem += "after the zeros at slots " + std::to_string(gapStart) + " to " +
                              std::to_string(r) + " the recording does not go on at expected slot " +
                              std::to_string(e) +
                              (resumes == expected.size()
                                   ? ", nor with the tone nearby"
                                   : ", but at expected slot " + std::to_string(resumes));
            return result;
        }
        ++result.gaps;
        result.problem += "zeros at slots " + std::to_string(gapStart) + " to " +
                          std::to_string(r) + "; ";
    }
    result.recordedStop = end;
    result.expectedStop = e;
    result.faithful = true;
    result.equal = result.jumps == 0 && result.gaps == 0;
    return result;
}

bool serverDisturbed(const Alignment& alignment, size_t lateCycles)
{
    return alignment.faithful && !alignment.equal &&
           (alignment.startQuantaLost == 0 || lateCycles != 0);
}

namespace {

void keepIfNotClean(const Take& take, int attemptNumber)
{
    const char* folder = std::getenv("NFGEN_RECORDINGS");
    const bool clean = std::all_of(take.alignments.begin(), take.alignments.end(),
                                   [](const Alignment& a) { return a.equal; });
    if (folder == nullptr || clean || take.recorded.empty())
        return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name()
                                       : "recording";
    std::replace(name.begin(), name.end(), '/', '_');
    std::ofstream file(std::string(folder) + "/" + name + "." + std::to_string(attemptNumber) +
                           ".raw",
                       std::ios::binary);
    file.write(reinterpret_cast<const char*>(take.recorded.data()),
               static_cast<std::streamsize>(take.recorded.size() * sizeof(int16_t)));
}

// One attempt, and for a take that lacks the start of a tone, the late cycles that the server
// counted meanwhile; a start lost without one is named so.
Take attemptCountingLateCycles(const std::function<Take()>& attempt)
{
    LateCycles late;
    Take take = attempt();
    const auto lostStart = [](const Alignment& a) { return a.startQuantaLost != 0; };
    if (std::none_of(take.alignments.begin(), take.alignments.end(), lostStart))
        return take;
    take.lateCycles += late.count();
    for (Alignment& alignment : take.alignments) {
        if (lostStart(alignment))
            alignment.problem += take.lateCycles == 0
                                     ? "the server counted no late cycle: the stream lost it; "
                                     : "the server counted " + std::to_string(take.lateCycles) +
                                           " late cycles; ";
    }
    return take;
}

} // namespace

Take withRetriesForServerDisturbance(const std::function<Take()>& attempt,
                                     std::chrono::milliseconds pause, std::ostream& log)
{
    Take take = attemptCountingLateCycles(attempt);
    keepIfNotClean(take, 1);
    for (int retry = 1; retry <= kMostRetries; ++retry) {
        const auto disturbed = std::find_if(
            take.alignments.begin(), take.alignments.end(),
            [&take](const Alignment& a) { return serverDisturbed(a, take.lateCycles); });
        if (disturbed == take.alignments.end())
            break;
        log << "The sound server disturbed the recording (" << disturbed->gaps << " gaps; "
                  << disturbed->problem << "); recording once more (" << retry << " of "
                  << kMostRetries << ").\n"
                  << std::flush;
        std::this_thread::sleep_for(pause);
        take = attemptCountingLateCycles(attempt);
        keepIfNotClean(take, retry + 1);
    }
    return take;
}

void expectClean(const Alignment& alignment, size_t atLeast)
{
    EXPECT_TRUE(alignment.equal) << alignment.problem;
    EXPECT_GE(alignment.matched, atLeast);
}
