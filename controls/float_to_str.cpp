/*
 * Formats a double in the five TFloatFormat forms from its exact decimal expansion, so each
 * rounding works on the true binary value. FloatToStrF clamps precision and digits and handles NaN
 * and infinities. It takes the expansion once and hands it to General, Scientific, the fixed forms
 * or Currency, and each of these rounds its own copy. Positional lays out the digits for the
 * fixed, number, currency and plain general forms, using the separators in FormatSettings.
 */
#include "float_to_str.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "decimal_digits.h"

namespace {

constexpr int kMinPrecision = 2;
constexpr int kMaxPrecision = 18;
constexpr int kMaxDecimals = 18;
// The exponent is padded only for a requested width from 0 to 3.
constexpr int kMaxLeastExponentDigits = 3;
// Below 10^-4 the general form turns scientific.
constexpr int kLeastFixedExponent = -3;

tq735::DecimalDigits Rounded(tq735::DecimalDigits number, int significant_digits)
{
    tq735::RoundToDigits(number, significant_digits);
    return number;
}

// The cut of the fixed forms: `precision` significant digits or `decimals`
// decimals, whichever comes first.
tq735::DecimalDigits RoundedFixed(const tq735::DecimalDigits &exact, int precision, int decimals)
{
    // For example, 123.456 with 2 decimals has exponent 3, so it keeps min(precision, 5) digits
    // and becomes 123.46.
    return exact.IsZero() ? exact : Rounded(exact, std::min(precision, exact.exponent + decimals));
}

std::string Signed(bool negative, const std::string &magnitude)
{
    return negative ? "-" + magnitude : magnitude;
}

// Integer digits (at least one), grouped by threes when a group separator is
// given, then the separator and `decimals` decimals.
std::string Positional(const tq735::DecimalDigits &number, int decimals,
                       const std::string &group_separator, const std::string &decimal_separator)
{
    std::string text;
    const int integer_digits = std::max(number.exponent, 1);
    // Below 1 the integer part is a single '0', read through DigitAt at a negative position.
    const int first_position = number.exponent - integer_digits;
    for (int i = 0; i < integer_digits; ++i) {
        // A separator goes before each digit that leaves a multiple of three still to write, so
        // 1234567 gives 1,234,567.
        if (i > 0 && (integer_digits - i) % 3 == 0)
            text += group_separator;
        text += number.DigitAt(first_position + i);
    }
    if (decimals > 0) {
        text += decimal_separator;
        for (int i = 0; i < decimals; ++i)
            text += number.DigitAt(number.exponent + i);
    }
    return text;
}

std::string General(const tq735::DecimalDigits &exact, bool negative, int precision,
                    const FormatSettings &settings)
{
    const tq735::DecimalDigits number = Rounded(exact, precision);
    if (number.IsZero())
        return "0";
    const int digit_count = static_cast<int>(number.digits.size());
    // The form is scientific when the integer part needs more digits than precision, or below
    // 10^-4: 0.0001 (exponent -3) stays 0.0001, while 0.00001 gives 1E-5.
    if (number.exponent > precision || number.exponent < kLeastFixedExponent) {
        std::string text(1, number.digits[0]);
        if (digit_count > 1)
            text += settings.decimal_separator + number.digits.substr(1);
        return Signed(negative, text + "E" + std::to_string(number.exponent - 1));
    }
    // The decimals are only the significant digits past the point, so no trailing zeros are
    // written.
    return Signed(negative, Positional(number, std::max(digit_count - number.exponent, 0), "",
                                       settings.decimal_separator));
}

std::string Scientific(const tq735::DecimalDigits &exact, bool negative, int precision,
                       int least_exponent_digits, const FormatSettings &settings)
{
    const tq735::DecimalDigits number = Rounded(exact, precision);
    std::string text(1, number.DigitAt(0));
    text += settings.decimal_separator;
    // Exactly precision digits are written, padded with zeros, so 1234.5 at precision 4 with 2
    // exponent digits gives 1.235E+03.
    for (int i = 1; i < precision; ++i)
        text += number.DigitAt(i);

    const int exponent = number.IsZero() ? 0 : number.exponent - 1;
    std::string exponent_digits = std::to_string(std::abs(exponent));
    if (least_exponent_digits >= 0 && least_exponent_digits <= kMaxLeastExponentDigits &&
        static_cast<int>(exponent_digits.size()) < least_exponent_digits)
        exponent_digits.insert(0, least_exponent_digits - exponent_digits.size(), '0');
    text += exponent < 0 ? "E-" : "E+";
    return Signed(negative && !number.IsZero(), text + exponent_digits);
}

// '$' stands for the currency string and '#' for the amount's digits.
constexpr std::array<const char *, 4> kPositiveCurrencyPatterns = {"$#", "#$", "$ #", "# $"};
constexpr std::array<const char *, 16> kNegativeCurrencyPatterns = {
    "($#)", "-$#",  "$-#",  "$#-",  "(#$)", "-#$",  "#-$",   "#$-",
    "-# $", "-$ #", "# $-", "$ #-", "$ -#", "#- $", "($ #)", "(# $)"};

template <std::size_t N>
std::string Currency(const std::array<const char *, N> &patterns, std::uint8_t index,
                     const std::string &amount, const FormatSettings &settings)
{
    std::string text;
    // An index past the table falls back to the first pattern.
    for (const char *c = patterns[index < N ? index : 0]; *c != '\0'; ++c) {
        if (*c == '$')
            text += settings.currency_string;
        else if (*c == '#')
            text += amount;
        else
            text += *c;
    }
    return text;
}

} // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const FormatSettings &settings)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    precision = std::clamp(precision, kMinPrecision, kMaxPrecision);
    const int decimals = std::clamp(digits, 0, kMaxDecimals);
    const bool negative = std::signbit(value);
    const tq735::DecimalDigits exact = tq735::ExactDecimal(value);

    switch (format) {
    case ffExponent:
        return Scientific(exact, negative, precision, digits, settings);
    case ffFixed:
    case ffNumber: {
        const tq735::DecimalDigits number = RoundedFixed(exact, precision, decimals);
        // Rounding can add an integer digit: 999.96 with precision 3 and 2 decimals rounds to 1000
        // (exponent 4) and goes to the general form as 1E3.
        if (number.exponent > precision)
            return General(exact, negative, precision, settings);
        const std::string &group = format == ffNumber ? settings.thousand_separator : std::string();
        // A value that rounds to zero, such as -0.001 with 2 decimals, is written without a sign.
        return Signed(negative && !number.IsZero(),
                      Positional(number, decimals, group, settings.decimal_separator));
    }
    case ffCurrency: {
        // Unlike the fixed forms, currency does not fall back to the general form when the integer
        // part is longer than precision; DigitAt fills the extra places with zeros.
        const tq735::DecimalDigits number = RoundedFixed(exact, precision, decimals);
        const std::string amount =
            Positional(number, decimals, settings.thousand_separator, settings.decimal_separator);
        return negative && !number.IsZero()
                   ? Currency(kNegativeCurrencyPatterns, settings.neg_curr_format, amount, settings)
                   : Currency(kPositiveCurrencyPatterns, settings.currency_format, amount,
                              settings);
    }
    case ffGeneral:
    default: // a stored form may hold a number outside the enumeration
        return General(exact, negative, precision, settings);
    }
}
