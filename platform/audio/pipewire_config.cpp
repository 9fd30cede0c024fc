/*
 * Parses the version's three numbers and picks the configuration name from their order.
 */
#include "pipewire_config.h"

#include <cstdio>
#include <tuple>

const char* realTimeClientConfigFor(const char* libraryVersion)
{
    int major = 0, minor = 0, micro = 0;
    if (libraryVersion == nullptr ||
        std::sscanf(libraryVersion, "%d.%d.%d", &major, &minor, &micro) != 3)
        return "client.conf";
    // Tuples compare major first, then minor: 1.4.2 counts as later although 2 < 81.
    const bool folded = std::tie(major, minor, micro) >= std::make_tuple(1, 3, 81);
    return folded ? "client.conf" : "client-rt.conf";
}
