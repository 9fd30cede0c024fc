// A recording on disk: signed 16-bit slots, raw or as a WAV file (pw-record's, SoX's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The samples of a WAV file's data chunk, as long as its header says (a chunk after it is not
// sound), or the whole file when it is raw. Empty if the file cannot be read.
std::vector<int16_t> slotsOfFile(const std::string& path);
