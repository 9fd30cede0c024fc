// The generator's 16-bit stream is little-endian on every host, as its format says: the tests
// read it byte by byte, as a sound card takes it, whatever the order of the host they run on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Turns slots that hold the stream's bytes as written into the numbers those bytes stand for.
inline void decodeLittleEndian(int16_t* slots, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        unsigned char bytes[2];
        std::memcpy(bytes, slots + i, sizeof bytes);
        slots[i] = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    }
}

inline void decodeLittleEndian(std::vector<int16_t>& slots)
{
    decodeLittleEndian(slots.data(), slots.size());
}
