/*
 * Reads a whole recording into memory and copies its sound bytes out as 16-bit slots, walking the
 * chunks first if the file starts as a WAV file does.
 */
#include "recording_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<int16_t> slotsOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    size_t start = 0, size = bytes.size();
    if (size >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        // A WAV file without a data chunk thus yields no slots, rather than its headers as sound.
        size = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                start = at + 8;
                // The header may promise more than the file holds, so the length is cut to the
                // bytes present.
                size = std::min<size_t>(length, bytes.size() - start);
                break;
            }
            // Chunks of an odd length are padded to an even one.
            at += 8 + size_t{length} + (length & 1);
        }
    }
    // Halving drops an odd last byte.
    std::vector<int16_t> slots(size / 2);
    if (!slots.empty())
        std::memcpy(slots.data(), bytes.data() + start, slots.size() * 2);
    return slots;
}
