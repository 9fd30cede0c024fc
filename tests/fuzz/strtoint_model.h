// The grammar of StrToInt written down a second time, independently of its parser, for the
// fuzzer to hold the two against each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The value that StrToInt must give for `text`, or nothing where it must refuse it.
std::optional<int32_t> modelStrToInt(const std::string& text);
