/*
 * Formats a double as text in the general, exponent, fixed, number or currency form, with
 * separators and the currency layout taken from FormatSettings. FloatToStrF handles NaN and
 * infinities itself, clamps precision and decimals, and takes the exact decimal digits from
 * ExactDecimal once. Each form then rounds a copy with RoundToDigits and lays out its digits, so
 * rounding works on the true decimal value. The sign is added last and is dropped when the rounded
 * number is zero.
 */
#include "FloatToStr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "DecimalDigits.h"

namespace {

constexpr int kMinPrecision = 2;
constexpr int kMaxPrecision = 18;
constexpr int kMaxDecimals = 18;
constexpr int kMaxLeastExponentDigits = 3;
// Below 10^-4 the general form turns scientific.
constexpr int kLeastFixedExponent = -3;

DecimalDigits Rounded(DecimalDigits number, int significantDigits)
{
    RoundToDigits(number, significantDigits);
    return number;
}

// The cut of the fixed forms: Precision significant digits or `decimals`
// decimals, whichever comes first.
DecimalDigits RoundedFixed(const DecimalDigits& exact, int precision, int decimals)
{
    // Example: 1234.5678 with precision 5 and 2 decimals has Exponent 4, so the cut is min(5, 6) =
    // 5 digits, "12346", which Positional prints as 1234.60.
    return exact.IsZero() ? exact : Rounded(exact, std::min(precision, exact.Exponent + decimals));
}

std::string Signed(bool negative, const std::string& magnitude)
{
    return negative ? "-" + magnitude : magnitude;
}

// Integer digits (at least one), grouped by threes when a group separator is
// given, then the separator and `decimals` decimals.
std::string Positional(const DecimalDigits& number, int decimals, const std::string& groupSeparator,
                       const std::string& decimalSeparator)
{
    std::string text;
    // At Exponent 0 or below one integer digit is still printed, and negative positions read as
    // '0'. Digits "125" with Exponent -2 gives 0.00125 at five decimals.
    const int integerDigits = std::max(number.Exponent, 1);
    const int firstPosition = number.Exponent - integerDigits;
    for (int i = 0; i < integerDigits; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it, so
        // 1234567 with ',' becomes 1,234,567.
        if (i > 0 && (integerDigits - i) % 3 == 0)
            text += groupSeparator;
        text += number.DigitAt(firstPosition + i);
    }
    if (decimals > 0) {
        text += decimalSeparator;
        for (int i = 0; i < decimals; ++i)
            text += number.DigitAt(number.Exponent + i);
    }
    return text;
}

std::string General(const DecimalDigits& exact, bool negative, int precision, const FormatSettings& settings)
{
    const DecimalDigits number = Rounded(exact, precision);
    if (number.IsZero())
        return "0";
    const int digitCount = static_cast<int>(number.Digits.size());
    // Example: 1234567 at precision 5 rounds to "12346" with Exponent 7, which gives 1.2346E6 with
    // no padding.
    if (number.Exponent > precision || number.Exponent < kLeastFixedExponent) {
        std::string text(1, number.Digits[0]);
        if (digitCount > 1)
            text += settings.DecimalSeparator + number.Digits.substr(1);
        return Signed(negative, text + "E" + std::to_string(number.Exponent - 1));
    }
    // The decimals are just the digits past the point, so no trailing zeros are printed.
    return Signed(negative, Positional(number, std::max(digitCount - number.Exponent, 0), "",
                                       settings.DecimalSeparator));
}

std::string Scientific(const DecimalDigits& exact, bool negative, int precision, int leastExponentDigits,
                       const FormatSettings& settings)
{
    const DecimalDigits number = Rounded(exact, precision);
    // There are always precision digits, one before the separator and the rest after, and missing
    // ones read as '0'.
    std::string text(1, number.DigitAt(0));
    text += settings.DecimalSeparator;
    for (int i = 1; i < precision; ++i)
        text += number.DigitAt(i);

    // The exponent comes from the rounded number because a carry can raise it. 9.99 at precision 2
    // becomes "1" with Exponent 2, printed as 1.0E+1.
    const int exponent = number.IsZero() ? 0 : number.Exponent - 1;
    std::string exponentDigits = std::to_string(std::abs(exponent));
    // Padding applies only for counts 0 to 3. Exponent 5 with a count of 2 gives E+05.
    if (leastExponentDigits >= 0 && leastExponentDigits <= kMaxLeastExponentDigits &&
        static_cast<int>(exponentDigits.size()) < leastExponentDigits)
        exponentDigits.insert(0, leastExponentDigits - exponentDigits.size(), '0');
    text += exponent < 0 ? "E-" : "E+";
    return Signed(negative && !number.IsZero(), text + exponentDigits);
}

// '$' stands for the currency string and '#' for the amount's digits.
constexpr std::array<const char*, 4> kPositiveCurrencyPatterns = {"$#", "#$", "$ #", "# $"};
constexpr std::array<const char*, 16> kNegativeCurrencyPatterns = {
    "($#)", "-$#", "$-#", "$#-", "(#$)", "-#$", "#-$", "#$-",
    "-# $", "-$ #", "# $-", "$ #-", "$ -#", "#- $", "($ #)", "(# $)"};

template <std::size_t N>
std::string Currency(const std::array<const char*, N>& patterns, std::uint8_t index, const std::string& amount,
                     const FormatSettings& settings)
{
    std::string text;
    // An index beyond the table falls back to the first pattern.
    for (const char* c = patterns[index < N ? index : 0]; *c != '\0'; ++c) {
        if (*c == '$')
            text += settings.CurrencyString;
        else if (*c == '#')
            text += amount;
        else
            text += *c;
    }
    return text;
}

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const FormatSettings& settings)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    precision = std::clamp(precision, kMinPrecision, kMaxPrecision);
    const int decimals = std::clamp(digits, 0, kMaxDecimals);
    const bool negative = std::signbit(value);
    const DecimalDigits exact = ExactDecimal(value);

    switch (format) {
    case ffExponent:
        // Gets the unclamped digits as the least number of exponent digits.
        return Scientific(exact, negative, precision, digits, settings);
    case ffFixed:
    case ffNumber: {
        const DecimalDigits number = RoundedFixed(exact, precision, decimals);
        // A number whose integer part needs more than precision digits is left to the general
        // form.
        if (number.Exponent > precision)
            return General(exact, negative, precision, settings);
        const std::string& group = format == ffNumber ? settings.ThousandSeparator : std::string();
        // A negative that rounds to zero loses its sign, so -0.001 with 2 decimals prints 0.00.
        return Signed(negative && !number.IsZero(),
                      Positional(number, decimals, group, settings.DecimalSeparator));
    }
    case ffCurrency: {
        const DecimalDigits number = RoundedFixed(exact, precision, decimals);
        const std::string amount =
            Positional(number, decimals, settings.ThousandSeparator, settings.DecimalSeparator);
        // For a negative, the NegCurrFormat pattern supplies the sign, and the amount itself
        // carries none.
        return negative && !number.IsZero()
                   ? Currency(kNegativeCurrencyPatterns, settings.NegCurrFormat, amount, settings)
                   : Currency(kPositiveCurrencyPatterns, settings.CurrencyFormat, amount, settings);
    }
    case ffGeneral:
    default:  // a stored form may hold a number outside the enumeration
        return General(exact, negative, precision, settings);
    }
}
