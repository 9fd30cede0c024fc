// Text and number conversions of the component library, and its exception class.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The error a command raises; the application's error handler shows its message.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command's silent end: the application's error handler shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("") {}
};

// A text that is no whole number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Leading blanks, then an optional sign and decimal digits within 32 bits, or one of the
// prefixes "$", "x", "X", "0x", "0X" and at most eight significant hex digits taken as 32
// signed bits; nothing after the digits. Anything else raises EConvertError with
// "'text' is not a valid integer value".
int32_t StrToInt(const std::string& text);

// Decimal, with a minus sign for negative values and no grouping.
std::string IntToStr(int64_t value);
