#include "strtoint_model.h"

#include <regex>

namespace {

std::string withoutLeadingZeros(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// Whether decimal `a` is at most decimal `b`, both without leading zeros.
bool atMost(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

} // namespace

std::optional<int32_t> modelStrToInt(const std::string& text)
{
    // Blanks only, no other white space; then a sign and decimal digits, or a prefix and hex
    // digits; nothing after.
    static const std::regex decimal("^ *([+-]?)([0-9]+)$");
    static const std::regex hexadecimal("^ *(\\$|x|X|0x|0X)([0-9A-Fa-f]+)$");
    std::smatch parts;
    if (std::regex_match(text, parts, decimal)) {
        const bool negative = parts[1] == "-";
        const std::string digits = withoutLeadingZeros(parts[2]);
        if (!atMost(digits, negative ? "2147483648" : "2147483647"))
            return std::nullopt;
        const int64_t magnitude = std::stoll(digits);
        return static_cast<int32_t>(negative ? -magnitude : magnitude);
    }
    if (std::regex_match(text, parts, hexadecimal)) {
        const std::string digits = withoutLeadingZeros(parts[2]);
        if (digits.size() > 8)
            return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(std::stoul(digits, nullptr, 16)));
    }
    return std::nullopt;
}
