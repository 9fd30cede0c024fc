/*
 * Reads the whole file into memory, narrows the byte range to the data chunk if it opens as RIFF,
 * and copies that range into 16-bit slots.
 */
#include "recording_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "little_endian.h"

std::vector<int16_t> slotsOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    size_t start = 0, size = bytes.size();
    if (size >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        // Stays 0 if no data chunk is found, so the header never passes for sound.
        size = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            // WAV is little-endian throughout.
            const auto byte = [&](size_t i) {
                return uint32_t{static_cast<unsigned char>(bytes[at + 4 + i])};
            };
            const uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
            if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                start = at + 8;
                // Cuts a length beyond the file's end to the bytes present; the loop's condition
                // keeps start within the file.
                size = std::min<size_t>(length, bytes.size() - start);
                break;
            }
            // Chunks of an odd length are padded to an even one.
            at += 8 + size_t{length} + (length & 1);
        }
    }
    // An odd last byte is dropped: 5 bytes give 2 slots.
    std::vector<int16_t> slots(size / 2);
    if (!slots.empty())
        std::memcpy(slots.data(), bytes.data() + start, slots.size() * 2);
    decodeLittleEndian(slots);
    return slots;
}
