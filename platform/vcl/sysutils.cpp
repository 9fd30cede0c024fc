/*
 * Converts between text and integers. StrToInt skips blanks, then chooses by prefix between
 * hexValue and its own decimal loop. Both check the range after each digit and fail through
 * refuse, which quotes the whole text, blanks included. A sign is read only on the decimal path,
 * so "-$10" is refused.
 */
#include "sysutils.h"

#include <cctype>

namespace {

[[noreturn]] void refuse(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int32_t hexValue(const std::string& text, size_t at)
{
    if (at == text.size())
        refuse(text);
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = hexDigit(text[at]);
        if (digit < 0)
            refuse(text);
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked per digit, so the 64-bit value cannot overflow however long the text; leading
        // zeros cost nothing.
        if (value > 0xFFFFFFFFu)
            refuse(text);
    }
    // "$FFFFFFFF" becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

int32_t StrToInt(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && text[at] == '$')
        return hexValue(text, at + 1);
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X'))
        return hexValue(text, at + 1);
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X'))
        return hexValue(text, at + 2);

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at == text.size())
        refuse(text);
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])))
            refuse(text);
        value = value * 10 + (text[at] - '0');
        // Lets 2147483648 through, as the sign is applied only after the loop: "-2147483648" is
        // valid.
        if (value > int64_t{INT32_MAX} + 1)
            refuse(text);
    }
    if (negative)
        value = -value;
    // Refuses 2147483648 without a minus.
    if (value > INT32_MAX)
        refuse(text);
    return static_cast<int32_t>(value);
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}
