/*
 * Tests StrToFloat's grammar, its range limits and its two error kinds, using the point and comma
 * notations from settings.h. Accepted texts are checked for their value and for the sign of a zero
 * result. Rejected texts are checked for the exact EConvertError message. Separate tests cover the
 * following: overflow throwing EOverflow, which is not a conversion error but shares the Exception
 * base; rounding through extended precision; a two-byte decimal separator; and very long digit
 * strings.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "settings.h"
#include "str_to_float.h"

namespace {

struct ParseCase {
    const char *text;
    double expected;
    bool comma = false;
};

// Lets gtest name a failing case by its text and notation.
std::ostream &operator<<(std::ostream &out, const ParseCase &c)
{
    return out << '"' << c.text << '"' << (c.comma ? " comma" : "");
}

class StrToFloatReads : public testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatReads, TheNumberOfTheText)
{
    const ParseCase &c = GetParam();
    const double value = StrToFloat(c.text, c.comma ? CommaSettings() : PointSettings());
    EXPECT_EQ(value, c.expected);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so this line is what proves that "-0", "-." and
    // "-1e-400" keep their minus sign.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
}

// A lone separator reads as zero, and a trailing exponent marker with or without a sign ("2.5e",
// "2.5E+", "2.5e- ") adds nothing. Surrounding blanks are accepted only as plain spaces: tab and
// newline are rejected below.
INSTANTIATE_TEST_SUITE_P(
    Grammar, StrToFloatReads,
    testing::Values(ParseCase{"3.14", 3.14}, ParseCase{"42", 42}, ParseCase{"   42   ", 42},
                    ParseCase{"+5", 5}, ParseCase{"-5", -5}, ParseCase{"-0", -0.0},
                    ParseCase{"007.50", 7.5}, ParseCase{".", 0}, ParseCase{"-.", -0.0},
                    ParseCase{"5.", 5}, ParseCase{".5", 0.5}, ParseCase{"1e3", 1000},
                    ParseCase{"1E3", 1000}, ParseCase{"1e+3", 1000}, ParseCase{"1e-3", 0.001},
                    ParseCase{"2.5e", 2.5}, ParseCase{"2.5E+", 2.5}, ParseCase{"2.5e- ", 2.5},
                    ParseCase{"-.5e1", -5}, ParseCase{".e2", 0}, ParseCase{"0.1", 0.1},
                    ParseCase{"1e0000000000005", 1e5},
                    ParseCase{"0.000000000000000000000000000000000000000000000000001e51", 1},
                    ParseCase{"3,14", 3.14, true}, ParseCase{"  -1,5e2 ", -150, true}));

// Values too small for a double end as a zero with the text's sign, not as an error. "0e4999" and
// "0.0001e-4999" show that a large exponent on a zero or tiny value is still accepted.
INSTANTIATE_TEST_SUITE_P(Range, StrToFloatReads,
                         testing::Values(ParseCase{"1.7976931348623158e308",
                                                   DBL_MAX}, // rounds down to the largest double
                                         ParseCase{"-1.7976931348623158e308", -DBL_MAX},
                                         ParseCase{"4.9406564584124654e-324", DBL_TRUE_MIN},
                                         ParseCase{"1e-400", 0}, ParseCase{"-1e-400", -0.0},
                                         ParseCase{"1e-4999", 0}, // below even the extended range
                                         ParseCase{"0e4999", 0}, ParseCase{"0.0001e-4999", 0}));

struct BadText {
    const char *text;
    bool comma = false;
};

std::ostream &operator<<(std::ostream &out, const BadText &c)
{
    return out << '"' << c.text << '"' << (c.comma ? " comma" : "");
}

class StrToFloatRejects : public testing::TestWithParam<BadText> {};

TEST_P(StrToFloatRejects, TextThatIsNotANumber)
{
    const BadText &c = GetParam();
    try {
        StrToFloat(c.text, c.comma ? CommaSettings() : PointSettings());
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &error) {
        // The message quotes the text exactly as passed, including its spaces.
        EXPECT_EQ(error.Message(),
                  "'" + std::string(c.text) + "' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, StrToFloatRejects,
    testing::Values(BadText{""}, BadText{"   "}, BadText{"+"}, BadText{"-"}, BadText{"+-1"},
                    BadText{"--1"}, BadText{"e5"}, BadText{"-e5"}, BadText{"1 .5"}, BadText{"1. 5"},
                    BadText{"- 1"}, BadText{"1e 5"}, BadText{"1e--5"}, BadText{"1..5"},
                    BadText{"1.5.3"}, BadText{"1e5x"}, BadText{"abc"}, BadText{"0x10"},
                    BadText{"inf"}, BadText{"NAN"}, BadText{"\t1"}, BadText{"1\n"},
                    BadText{"1,000"}, BadText{"$5"}, BadText{"5$"},
                    BadText{"\xEF\xBC\x93"},               // a full-width digit three
                    BadText{"1e5000"}, BadText{"1e-5000"}, // a digit left over once 500 is reached
                    BadText{"1e50000"}, BadText{"1.5", true}, BadText{"1.000,5", true}));

// "1e499" and "1e500" overflow, while "1e5000" in the rejected list is a conversion error.
// "0.0001e500" overflows as well, so the outcome depends on the value and not on the written
// exponent alone.
TEST(StrToFloat, NumbersBeyondTheDoubleRangeOverflow)
{
    for (const char *text : {"1.7976931348623159e308", "-1.7976931348623159e308", "1e309", "1e499",
                             "1e500", "1e4999", "0.0001e500", "99999999999999999999e300"}) {
        EXPECT_THROW(StrToFloat(text, PointSettings()), EOverflow) << text;
    }
}

TEST(StrToFloat, TheTwoErrorsAreOfDifferentKindsWithACommonBase)
{
    // The EConvertError handler comes first: EOverflow reaches the Exception handler only if it is
    // not also a conversion error.
    try {
        StrToFloat("1e400", PointSettings());
        FAIL() << "no error";
    } catch (const EConvertError &) {
        FAIL() << "overflow reported as a conversion error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), "Floating point overflow");
        EXPECT_STREQ(error.what(), "Floating point overflow");
    }
}

// Extended precision first, then double: a text just above the midpoint
// between 1 and the next double rounds to the midpoint in 64 mantissa bits,
// and the midpoint then rounds to even, which a direct conversion would not.
TEST(StrToFloat, RoundsInExtendedPrecisionThenToDouble)
{
    // A long double with a 64-bit mantissa is the x87 80-bit type that the two-step rounding
    // described above needs.
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the 80-bit extended type here";
    const char *just_above_midpoint =
        "1.000000000000000111035854989671722847788259969092905521392822265625";
    EXPECT_EQ(StrToFloat(just_above_midpoint, PointSettings()), 1.0);
    // strtod converts straight to double and lands on the next double above 1, which is the result
    // the two steps avoid.
    EXPECT_EQ(std::strtod(just_above_midpoint, nullptr), std::nextafter(1.0, 2.0));
}

TEST(StrToFloat, MultiByteDecimalSeparator)
{
    const FormatSettings settings{"\xD9\xAB", "", "", 0, 1}; // Arabic decimal separator
    // The literal is split because a hex escape takes every hex digit that follows, so "\xAB5"
    // would become a single escape.
    EXPECT_EQ(StrToFloat("1\xD9\xAB"
                         "5",
                         settings),
              1.5);
    EXPECT_THROW(StrToFloat("1.5", settings), EConvertError);
    // The first byte of the separator on its own is not accepted as a separator.
    EXPECT_THROW(StrToFloat("1\xD9", settings), EConvertError); // half a separator
}

TEST(StrToFloat, LongTextsStayExact)
{
    // The 1 sits 4999 places after the point, so the digits mean 1e-4999, and times e4999 that is
    // exactly 1.
    const std::string many_zeros = "0." + std::string(4998, '0') + "1e4999";
    EXPECT_EQ(StrToFloat(many_zeros, PointSettings()), 1.0);
    // The 400 nines with e-400 give 1 minus 1e-400, which is nearer to 1.0 than to any other
    // double.
    const std::string many_digits = std::string(400, '9') + "e-400";
    EXPECT_EQ(StrToFloat(many_digits, PointSettings()), 1.0);
}

} // namespace
