// libFuzzer target: StrToInt against the separately written model of its grammar, for every
// input: the same value, or the conversion error with the text in its message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "strtoint_model.h"
#include "sysutils.h"

namespace {

[[noreturn]] void differ(const std::string& text, const std::string& what)
{
    std::fprintf(stderr, "StrToInt and its model differ for \"%s\": %s\n", text.c_str(), what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> expected = modelStrToInt(text);
    try {
        const int32_t value = StrToInt(text);
        if (!expected)
            differ(text, "accepted as " + std::to_string(value) + ", the model refuses it");
        if (value != *expected)
            differ(text, std::to_string(value) + " instead of " + std::to_string(*expected));
    } catch (const EConvertError& error) {
        if (expected)
            differ(text, "refused, the model reads " + std::to_string(*expected));
        // what() is a C string: a NUL in the text ends the message there on both sides.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (std::strcmp(error.what(), message.c_str()) != 0)
            differ(text, std::string("the message is ") + error.what());
    }
    return 0;
}
