/*
 * Pins down which texts StrToInt turns into a 32-bit value and which it refuses with an
 * EConvertError, and how IntToStr writes numbers. Accepted texts are listed with their values;
 * refused ones need only the text, because the expected message is built from it.
 */
#include <gtest/gtest.h>

#include "sysutils.h"

namespace {

struct Accepted {
    const char* text;
    int32_t value;
};

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, TheTextAsA32BitValue)
{
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

// Hexadecimal digits fill the 32 bits as they stand, so $FFFFFFFF gives -1, and leading zeros do
// not count towards the width: $000000001 is 1.
INSTANTIATE_TEST_SUITE_P(
    FieldConversion, StrToIntAccepts,
    testing::Values(Accepted{"1000", 1000}, Accepted{"  12", 12}, Accepted{"+7", 7},
                    Accepted{"-50", -50}, Accepted{"007", 7}, Accepted{"-0", 0},
                    Accepted{"2147483647", INT32_MAX}, Accepted{"-2147483648", INT32_MIN},
                    Accepted{"$FFFFFFFF", -1}, Accepted{"0x7fffffff", INT32_MAX},
                    Accepted{"x10", 16}, Accepted{"X1f", 31}, Accepted{"0X80000000", INT32_MIN},
                    Accepted{"$000000001", 1}, Accepted{"  $a", 10}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class StrToIntRefuses : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntRefuses, WithTheMessageNamingTheText)
{
    const std::string text = GetParam();
    try {
        StrToInt(text);
        // Reached only if nothing was thrown; an exception of another type passes the catch below
        // and fails the test as well.
        FAIL() << "'" << text << "' was accepted";
    } catch (const EConvertError& error) {
        EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(FieldConversion, StrToIntRefuses,
                         testing::Values("", " ", "x", "$", "0x", "abc", "12 ", "1e3", "1.5",
                                         "2147483648", "-2147483649", "99999999999",
                                         "$123456789", "-$1", "+0x1", "- 1", "+", "-",
                                         "\t5", "1,000", "$G", "0x-1"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FieldConversion, IntToStrWritesPlainDecimals)
{
    EXPECT_EQ(IntToStr(300), "300");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    // Adding in 64 bits avoids overflowing int, and the result shows that the argument is not cut
    // to 32 bits.
    EXPECT_EQ(IntToStr(int64_t{INT32_MAX} + 10), "2147483657");
}

} // namespace
