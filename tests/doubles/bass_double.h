// A stand-in for the audio library, linked in its place: it records every call with its
// arguments and answers as the test scripts it.
#pragma once

#include <string>
#include <vector>

#include "bass.h"

namespace bass_double {

struct Call {
    std::string name;
    std::vector<uintptr_t> arguments;
    bool operator==(const Call&) const = default;
};

struct Script {
    uint32_t version = BASS_VERSION_2_3;
    int initError = BASS_OK;   // non-zero: BASS_Init fails with this code
    int createError = BASS_OK; // non-zero: BASS_StreamCreate fails with this code
    int playError = BASS_OK;   // non-zero: BASS_ChannelPlay fails with this code
    BASS_Handle stream = 0x1234;
};

// Forgets the calls so far and answers by `script` from now on.
void reset(const Script& script = {});
const std::vector<Call>& calls();
std::vector<std::string> callNames();

} // namespace bass_double
