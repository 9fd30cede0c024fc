// Recordings on disk as the measuring tools read them: raw, or WAV files whose data chunk is
// neither the first nor the last, as pw-record and SoX write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "recording_file.h"
#include "scratch_folder.h"

namespace {

// Both ends of the 16-bit range and small values of either sign: with its bytes swapped, 1 would
// read as 256.
const std::vector<int16_t> kSlots{0, 1, -1, 32767, -32768, 12345};

// WAV's numbers are little-endian, whatever the host's order: written here byte by byte.
std::string littleEndian(uint32_t value, size_t bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xff);
    return out;
}

// The size field counts the body alone, not the pad byte that brings an odd body to an even
// length: "odd" is stored with size 3 but takes 8 + 4 bytes.
std::string chunk(const std::string& id, const std::string& body)
{
    std::string bytes = id + littleEndian(static_cast<uint32_t>(body.size()), 4);
    bytes += body;
    if (body.size() % 2 != 0)
        bytes += '\0';
    return bytes;
}

std::string samples()
{
    std::string bytes;
    for (const int16_t slot : kSlots)
        bytes += littleEndian(static_cast<uint16_t>(slot), 2);
    return bytes;
}

// The RIFF size leaves out its own first 8 bytes, hence 4 for "WAVE" plus the chunks.
std::string wav(const std::string& chunks)
{
    return "RIFF" + littleEndian(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

TEST(RecordingFile, ReadsTheSamplesOfRawFilesAndOfAWavFilesDataChunkAlone)
{
    // Filler instead of real format fields; read as samples by mistake, it would give slots of
    // 257.
    const std::string format = chunk("fmt ", std::string(16, '\x01'));
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int16_t> expected;
    };
    // In the cut file the samples begin at byte 44 (12 + 24 + 8); 6 more bytes leave three slots,
    // though the chunk's size still says 12.
    const std::vector<Case> cases{
        {"raw", samples(), kSlots},
        {"wav", wav(format + chunk("data", samples())), kSlots},
        {"a chunk after the data", wav(format + chunk("data", samples()) + chunk("LIST", "INFOab")),
         kSlots},
        {"a chunk of odd length before it", wav(format + chunk("note", "odd") + chunk("data", samples())),
         kSlots},
        {"a data chunk cut short", wav(format + chunk("data", samples())).substr(0, 44 + 6), {0, 1, -1}},
        {"no data chunk", wav(format), {}},
    };
    const ScratchFolder folder("recording-file");
    ASSERT_EQ(folder.error(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "recording";
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before they are read back; opening it again empties the previous case's file.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(slotsOfFile(path), c.expected);
    }
    // A missing file gives the same empty result as a WAV file without a data chunk.
    EXPECT_EQ(slotsOfFile(folder / "missing"), std::vector<int16_t>{});
}

} // namespace
