// The 16-bit stream that the generator fills is little-endian on every host, as its format
// says (S16LE); the conversion reads its samples in the host's own order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

inline void littleEndianToHost(int16_t* slots, size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            slots[i] = static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(slots[i])));
    }
}
