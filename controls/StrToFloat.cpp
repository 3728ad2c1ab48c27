/*
 * Converts text to a double in three stages. Parse splits the text into a sign, significant digits
 * and a power-of-ten scale. ExtendedMagnitude turns those into a long double through
 * std::from_chars, and Narrowed brings that to a double, throwing EOverflow when the nearest
 * double would be infinite. Malformed text raises EConvertError quoting the whole text. The
 * decimal separator is a whole string from the settings, while signs, the exponent letter and
 * spaces are fixed ASCII.
 */
#include "StrToFloat.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// The exponent digits stop at this size, which is far outside every range.
constexpr int kExponentCap = 500;

// The parts of a number text: value = Digits * 10^Scale, Digits without
// leading zeros (empty for zero).
struct NumberParts {
    bool Negative = false;
    std::string Digits;
    long long Scale = 0;
};

class Scanner {
public:
    // Only a reference is kept, so the text must outlive the scanner.
    explicit Scanner(const std::string& text) : FText(text) {}

    bool AtEnd() const { return FPos == FText.size(); }
    bool AtDigit() const { return !AtEnd() && FText[FPos] >= '0' && FText[FPos] <= '9'; }
    char Take() { return FText[FPos++]; }

    bool Skip(char c)
    {
        if (AtEnd() || FText[FPos] != c)
            return false;
        ++FPos;
        return true;
    }

    bool Skip(const std::string& word)
    {
        // An empty word never matches, so with an empty decimal separator a number can have no
        // fraction part.
        if (word.empty() || FText.compare(FPos, word.size(), word) != 0)
            return false;
        FPos += word.size();
        return true;
    }

    void SkipSpaces()
    {
        while (Skip(' ')) {
        }
    }

private:
    const std::string& FText;
    std::size_t FPos = 0;
};

[[noreturn]] void ThrowNotANumber(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

NumberParts Parse(const std::string& text, const std::string& decimalSeparator)
{
    NumberParts parts;
    Scanner scanner(text);
    scanner.SkipSpaces();
    parts.Negative = scanner.Skip('-');
    if (!parts.Negative)
        scanner.Skip('+');

    bool anyDigit = false;
    const auto takeDigit = [&] {
        const char digit = scanner.Take();
        anyDigit = true;
        // Leading zeros are dropped, but every fraction digit still lowers Scale, so "0.05" gives
        // Digits "5" and Scale -2.
        if (digit != '0' || !parts.Digits.empty())
            parts.Digits += digit;
    };
    while (scanner.AtDigit())
        takeDigit();
    const bool hasSeparator = scanner.Skip(decimalSeparator);
    if (hasSeparator) {
        while (scanner.AtDigit()) {
            takeDigit();
            --parts.Scale;
        }
    }
    if (!anyDigit && !hasSeparator)
        ThrowNotANumber(text);

    if (scanner.Skip('E') || scanner.Skip('e')) {
        const bool negativeExponent = scanner.Skip('-');
        if (!negativeExponent)
            scanner.Skip('+');
        int exponent = 0;
        // Accumulation stops once the exponent reaches the cap, so the int cannot overflow; digits
        // left unread make the end check below fail.
        while (scanner.AtDigit() && exponent < kExponentCap)
            exponent = exponent * 10 + (scanner.Take() - '0');
        parts.Scale += negativeExponent ? -exponent : exponent;
    }
    scanner.SkipSpaces();
    if (!scanner.AtEnd())
        ThrowNotANumber(text);
    // A zero with any exponent, such as "0e99", is given scale 0.
    if (parts.Digits.empty())
        parts.Scale = 0;
    return parts;
}

long double ExtendedMagnitude(const NumberParts& parts)
{
    if (parts.Digits.empty())
        return 0;
    // Digits and Scale form a canonical text for from_chars, for example "15e-1" for 1.5.
    const std::string canonical = parts.Digits + "e" + std::to_string(parts.Scale);
    long double magnitude = 0;
    const auto result = std::from_chars(canonical.data(), canonical.data() + canonical.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the extended range: the number is at least 10^(order-1).
        const long long order = static_cast<long long>(parts.Digits.size()) + parts.Scale;
        return order > 0 ? HUGE_VALL : 0;
    }
    return magnitude;
}

// Narrowing rounds to the nearest double; from DBL_MAX plus half a unit in the
// last place on, the nearest is infinity.
double Narrowed(long double value)
{
    const long double overflowFrom = std::ldexp(2.0L - std::ldexp(1.0L, -DBL_MANT_DIG), DBL_MAX_EXP - 1);
    if (std::fabs(value) >= overflowFrom)
        throw EOverflow("Floating point overflow");
    return static_cast<double>(value);
}

}  // namespace

double StrToFloat(const std::string& text, const FormatSettings& settings)
{
    const NumberParts parts = Parse(text, settings.DecimalSeparator);
    const long double magnitude = ExtendedMagnitude(parts);
    // The sign is applied first; the overflow test works on the absolute value and so covers both
    // signs.
    return Narrowed(parts.Negative ? -magnitude : magnitude);
}
