/*
 * Checks FloatToStrF against tables of rows: a value, a format, a precision and a digit count,
 * with the text expected under point or comma settings. Each FormatCase is one parameterised run,
 * and its printer names the row when a run fails. Groups cover the fixed, number, currency,
 * general and exponent formats, values that are not finite, every currency pattern index, settings
 * and formats out of range, and separators of several bytes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "float_to_str.h"
#include "settings.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row: the number, the format and its two widths, the text wanted, and whether CommaSettings
// replace PointSettings.
struct FormatCase {
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char *expected;
    bool comma = false;
};

std::ostream &operator<<(std::ostream &out, const FormatCase &c)
{
    // Seventeen significant digits tell any two doubles apart, so a failure shows the exact value
    // tested, such as the neighbour of -0.5.
    out.precision(17);
    return out << c.value << " format " << int(c.format) << " P" << c.precision << " D" << c.digits
               << (c.comma ? " comma" : "") << " -> \"" << c.expected << '"';
}

class FloatToStrFTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FloatToStrFTest, GivesTheTextOfTheRules)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits,
                          c.comma ? CommaSettings() : PointSettings()),
              c.expected);
}

// Fixed rounds half away from zero on the exact double. So -0.5 gives "-1", its neighbour towards
// zero gives "0", and a negative number that rounds to zero loses its sign. With precision 5,
// 123.456789 keeps 123.46 and is padded to "123.46000". When there are more integer digits than
// the precision, it switches to the general form: 123456 has six digits, so it becomes "1.2346E5",
// and 99999.6 rounds up to 1E5.
INSTANTIATE_TEST_SUITE_P(
    Fixed, FloatToStrFTest,
    testing::Values(
        // The control's own examples.
        FormatCase{3.14159265, ffFixed, 5, 5, "3.14160"}, FormatCase{0, ffFixed, 5, 5, "0.00000"},
        FormatCase{-0.0, ffFixed, 5, 5, "0.00000"}, FormatCase{-0.5, ffFixed, 5, 0, "-1"},
        FormatCase{std::nextafter(-0.5, 0.0), ffFixed, 5, 0, "0"},
        FormatCase{-0.4999, ffFixed, 5, 0, "0"}, FormatCase{-1e-300, ffFixed, 5, 0, "0"},
        FormatCase{-0.000004, ffFixed, 5, 5, "0.00000"},
        // Half away from zero on the exact value, not to even.
        FormatCase{0.5, ffFixed, 5, 0, "1"}, FormatCase{2.5, ffFixed, 5, 0, "3"},
        FormatCase{-2.5, ffFixed, 5, 0, "-3"}, FormatCase{0.125, ffFixed, 5, 2, "0.13"},
        FormatCase{-0.125, ffFixed, 5, 2, "-0.13"},
        FormatCase{2.675, ffFixed, 5, 2, "2.67"}, // the double lies below 2.675
        FormatCase{1.005, ffFixed, 5, 2, "1.00"}, // and this one below 1.005
        FormatCase{9.9999, ffFixed, 5, 3, "10.000"},
        // Cut at Precision digits before the last decimal, zeros after the cut.
        FormatCase{123.456789, ffFixed, 5, 5, "123.46000"},
        FormatCase{0.000123456, ffFixed, 2, 8, "0.00012000"}, FormatCase{42, ffFixed, 5, 0, "42"},
        FormatCase{1e15, ffFixed, 18, 2, "1000000000000000.00"},
        // Precision clamped to 2..18, Digits above 18 acting as 18.
        FormatCase{3.14159, ffFixed, 0, 5, "3.10000"},
        FormatCase{3.14159, ffFixed, 1, 5, "3.10000"},
        FormatCase{1.0 / 3, ffFixed, 25, 18, "0.333333333333333315"},
        FormatCase{0.1, ffFixed, 18, 25, "0.100000000000000006"},
        FormatCase{1.5, ffFixed, 5, -3, "2"},
        // More integer digits than Precision: the general form.
        FormatCase{1e20, ffFixed, 5, 5, "1E20"}, FormatCase{123456, ffFixed, 5, 2, "1.2346E5"},
        FormatCase{-123456, ffFixed, 5, 2, "-1.2346E5"}, FormatCase{99999.6, ffFixed, 5, 0, "1E5"},
        FormatCase{99999.4, ffFixed, 5, 0, "99999"}, FormatCase{12345, ffFixed, 5, 2, "12345.00"},
        FormatCase{DBL_MAX, ffFixed, 18, 2, "1.79769313486231571E308"},
        FormatCase{3.14159265, ffFixed, 5, 5, "3,14160", true}));

// Integer digits are grouped in threes with the settings' separators, and the number falls back to
// the general form past the precision, as Fixed does.
INSTANTIATE_TEST_SUITE_P(
    Number, FloatToStrFTest,
    testing::Values(FormatCase{123, ffNumber, 5, 2, "123.00"},
                    FormatCase{1234, ffNumber, 5, 2, "1,234.00"},
                    FormatCase{-1234.56, ffNumber, 5, 1, "-1,234.6"},
                    FormatCase{1234567.891, ffNumber, 18, 2, "1,234,567.89"},
                    FormatCase{123456789012, ffNumber, 12, 0, "123,456,789,012"},
                    FormatCase{0.5, ffNumber, 5, 3, "0.500"},
                    FormatCase{123456, ffNumber, 5, 2, "1.2346E5"},
                    FormatCase{1234567.891, ffNumber, 18, 2, "1.234.567,89", true}));

// Negative amounts follow the settings' negative pattern, and an amount that rounds to zero loses
// its sign. With precision 5, 1234567 is rounded to 1234600 and grouped rather than written with
// an exponent.
INSTANTIATE_TEST_SUITE_P(
    Currency, FloatToStrFTest,
    testing::Values(FormatCase{1234.5, ffCurrency, 18, 2, "$1,234.50"},
                    FormatCase{-1234.5, ffCurrency, 18, 2, "($1,234.50)"},
                    FormatCase{-0.001, ffCurrency, 18, 2, "$0.00"},
                    FormatCase{0.005, ffCurrency, 18, 2, "$0.01"},
                    FormatCase{1234567, ffCurrency, 5, 0,
                               "$1,234,600"}, // an amount never turns scientific
                    FormatCase{1234.5, ffCurrency, 18, 2, "1.234,50 \xE2\x82\xAC", true},
                    FormatCase{-1234.5, ffCurrency, 18, 2, "-1.234,50 \xE2\x82\xAC", true}));

// General writes at most the precision in significant digits, without trailing zeros. It uses an
// exponent once the number's exponent reaches the precision or goes below -4: 12345 stays plain
// while 123456 becomes "1.2346E5", and 0.0001 stays plain while 0.00001 becomes "1E-5".
INSTANTIATE_TEST_SUITE_P(General, FloatToStrFTest,
                         testing::Values(FormatCase{3.14159265, ffGeneral, 5, 0, "3.1416"},
                                         FormatCase{100, ffGeneral, 5, 0, "100"},
                                         FormatCase{12345, ffGeneral, 5, 0, "12345"},
                                         FormatCase{123456, ffGeneral, 5, 0, "1.2346E5"},
                                         FormatCase{1e20, ffGeneral, 15, 0, "1E20"},
                                         FormatCase{99999.6, ffGeneral, 5, 0, "1E5"},
                                         FormatCase{-0.5, ffGeneral, 5, 0, "-0.5"},
                                         FormatCase{0, ffGeneral, 5, 0, "0"},
                                         FormatCase{-0.0, ffGeneral, 5, 0, "0"},
                                         FormatCase{0.0001, ffGeneral, 5, 0, "0.0001"},
                                         FormatCase{0.00001, ffGeneral, 5, 0, "1E-5"},
                                         FormatCase{-1.5e-10, ffGeneral, 5, 0, "-1.5E-10"},
                                         FormatCase{0.1, ffGeneral, 18, 0, "0.100000000000000006"},
                                         FormatCase{DBL_TRUE_MIN, ffGeneral, 5, 0, "4.9407E-324"},
                                         FormatCase{3.14159265, ffGeneral, 5, 0, "3,1416", true}));

// Digits sets the least number of exponent digits, padded with zeros, so 12345 with Digits 3 gives
// "E+004". Every row writes the exponent's sign. 9.99996 rounds to 10 at five digits and is
// renormalised to "1.0000E+01".
INSTANTIATE_TEST_SUITE_P(
    Exponent, FloatToStrFTest,
    testing::Values(FormatCase{3.14159265, ffExponent, 5, 2, "3.1416E+00"},
                    FormatCase{12345, ffExponent, 5, 3, "1.2345E+004"},
                    FormatCase{0.00012345, ffExponent, 3, 0, "1.23E-4"},
                    FormatCase{0, ffExponent, 5, 2, "0.0000E+00"},
                    FormatCase{-0.0, ffExponent, 3, 1, "0.00E+0"},
                    FormatCase{-1e100, ffExponent, 4, 2, "-1.000E+100"},
                    FormatCase{5, ffExponent, 2, 4, "5.0E+0"}, // above 3: no least number
                    FormatCase{9.99996, ffExponent, 5, 2, "1.0000E+01"},
                    FormatCase{1e-300, ffExponent, 2, 3, "1.0E-300"},
                    FormatCase{3.14159265, ffExponent, 5, 2, "3,1416E+00", true}));

// Values that are not finite give NAN, INF or -INF in every format, whatever the widths or the
// currency settings.
INSTANTIATE_TEST_SUITE_P(NotFinite, FloatToStrFTest,
                         testing::Values(FormatCase{kNaN, ffFixed, 5, 5, "NAN"},
                                         FormatCase{kInf, ffFixed, 5, 5, "INF"},
                                         FormatCase{-kInf, ffFixed, 5, 5, "-INF"},
                                         FormatCase{kNaN, ffGeneral, 5, 5, "NAN"},
                                         FormatCase{-kInf, ffExponent, 5, 5, "-INF"},
                                         FormatCase{kInf, ffNumber, 5, 5, "INF"},
                                         FormatCase{-kInf, ffCurrency, 5, 5, "-INF"}));

// Every negative amount pattern, and every placement of the symbol.
TEST(CurrencyPatterns, FollowTheSettings)
{
    // Index i of each table is the pattern number written into the settings, with the amount 1 and
    // the symbol of PointSettings.
    const char *const negative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                    "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                    "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char *const positive[] = {"$1", "1$", "$ 1", "1 $"};
    FormatSettings settings = PointSettings();
    // The counters are uint8_t like the settings fields, and are printed as int so a failure shows
    // a number, not a character.
    for (std::uint8_t i = 0; i < 16; ++i) {
        settings.neg_curr_format = i;
        EXPECT_EQ(FloatToStrF(-1, ffCurrency, 5, 0, settings), negative[i])
            << "negative form " << int(i);
    }
    for (std::uint8_t i = 0; i < 4; ++i) {
        settings.currency_format = i;
        EXPECT_EQ(FloatToStrF(1, ffCurrency, 5, 0, settings), positive[i])
            << "placement " << int(i);
    }
}

// Indexes past the tables, 4 and 200, fall back to pattern 0 of each kind.
TEST(CurrencyPatterns, OutOfRangeSettingsActAsTheFirst)
{
    FormatSettings settings = PointSettings();
    settings.currency_format = 4;
    settings.neg_curr_format = 200;
    EXPECT_EQ(FloatToStrF(2, ffCurrency, 5, 1, settings), "$2.0");
    EXPECT_EQ(FloatToStrF(-2, ffCurrency, 5, 1, settings), "($2.0)");
}

TEST(FloatFormats, AFormatOutsideTheEnumerationActsAsGeneral)
{
    // Casting 9 gives a format value outside the enumeration, and it must print exactly as General
    // does.
    EXPECT_EQ(FloatToStrF(1234.5, static_cast<TFloatFormat>(9), 5, 2, PointSettings()),
              FloatToStrF(1234.5, ffGeneral, 5, 2, PointSettings()));
}

// Separators of more than one byte, as some locales have them.
TEST(FloatFormats, MultiByteSeparators)
{
    const FormatSettings settings{"\xD9\xAB", "\xE2\x80\xAF", "", 0,
                                  1}; // Arabic decimal, narrow space
    // Each separator appears whole in the grouped output, with none of its bytes split or dropped.
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 6, 1, settings), "1\xE2\x80\xAF"
                                                             "234\xD9\xAB"
                                                             "5");
}

} // namespace
