// The generator run offline: what a stream of SineStreamProc plays from phase 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `count` slots at `first` Hz and, from slot `change` on (if not 0), at `second` Hz: what one
// stream plays when the window changes the frequency there.
std::vector<int16_t> offlineTone(double first, double amplitude, size_t count, size_t change = 0,
                                 double second = 0);
