/*
 * Turns a UTF-8 text into a double in three steps. Parse splits the text into a sign, the
 * significant digits and a decimal scale. ExtendedMagnitude rebuilds those parts as a plain
 * "digits e scale" text and reads it as a long double. Narrowed throws for magnitudes a double
 * cannot hold and narrows the rest. Trace: " -012.50e1 " gives negative, digits "1250" and scale
 * -2+1 = -1, so it reads as 1250e-1 = 125.
 */
#include "str_to_float.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// The exponent digits stop at this size, which is far outside every range.
constexpr int kExponentCap = 500;

// The parts of a number text: value = Digits * 10^Scale, Digits without
// leading zeros (empty for zero).
struct NumberParts {
    bool negative = false;
    std::string digits;
    long long scale = 0;
};

class Scanner {
public:
    explicit Scanner(const std::string &text)
        : text_(text)
    {
    }

    bool AtEnd() const { return pos_ == text_.size(); }
    bool AtDigit() const { return !AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
    char Take() { return text_[pos_++]; }

    bool Skip(char c)
    {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    bool Skip(const std::string &word)
    {
        // An empty word never matches, so an empty separator simply finds no decimal part.
        if (word.empty() || text_.compare(pos_, word.size(), word) != 0)
            return false;
        pos_ += word.size();
        return true;
    }

    void SkipSpaces()
    {
        // Only the ASCII space is skipped; a tab or other blank ends the number and then fails the
        // end check.
        while (Skip(' ')) {
        }
    }

private:
    const std::string &text_;
    std::size_t pos_ = 0;
};

[[noreturn]] void ThrowNotANumber(const std::string &text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

NumberParts Parse(const std::string &text, const std::string &decimal_separator)
{
    NumberParts parts;
    Scanner scanner(text);
    scanner.SkipSpaces();
    parts.negative = scanner.Skip('-');
    if (!parts.negative)
        scanner.Skip('+');

    bool any_digit = false;
    const auto take_digit = [&] {
        const char digit = scanner.Take();
        any_digit = true;
        // Leading zeros are dropped, but zeros after the first nonzero digit are kept. Zeros after
        // the separator still lower the scale, so "0.05" gives digits "5" and scale -2.
        if (digit != '0' || !parts.digits.empty())
            parts.digits += digit;
    };
    while (scanner.AtDigit())
        take_digit();
    const bool has_separator = scanner.Skip(decimal_separator);
    if (has_separator) {
        while (scanner.AtDigit()) {
            take_digit();
            --parts.scale;
        }
    }
    // A lone separator passes this check and reads as 0.
    if (!any_digit && !has_separator)
        ThrowNotANumber(text);

    if (scanner.Skip('E') || scanner.Skip('e')) {
        const bool negative_exponent = scanner.Skip('-');
        if (!negative_exponent)
            scanner.Skip('+');
        int exponent = 0;
        // The cap keeps the exponent at or below 499*10+9 = 4999, so the int cannot overflow. Any
        // digits left unread fail the end check below.
        while (scanner.AtDigit() && exponent < kExponentCap)
            exponent = exponent * 10 + (scanner.Take() - '0');
        parts.scale += negative_exponent ? -exponent : exponent;
    }
    scanner.SkipSpaces();
    if (!scanner.AtEnd())
        ThrowNotANumber(text);
    // A zero carries scale 0 whatever exponent it had, so "0e4000" stays a plain zero.
    if (parts.digits.empty())
        parts.scale = 0;
    return parts;
}

long double ExtendedMagnitude(const NumberParts &parts)
{
    if (parts.digits.empty())
        return 0;
    const std::string canonical = parts.digits + "e" + std::to_string(parts.scale);
    long double magnitude = 0;
    const auto result =
        std::from_chars(canonical.data(), canonical.data() + canonical.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the extended range: the number is at least 10^(order-1).
        const long long order = static_cast<long long>(parts.digits.size()) + parts.scale;
        // The leading digit is nonzero, so the value lies between 10^(order-1) and 10^order. With
        // order above 0 the range error is an overflow, which Narrowed turns into EOverflow;
        // otherwise it is an underflow to 0.
        return order > 0 ? HUGE_VALL : 0;
    }
    return magnitude;
}

// Narrowing rounds to the nearest double; from DBL_MAX plus half a unit in the
// last place on, the nearest is infinity.
double Narrowed(long double value)
{
    // DBL_MAX is (2 - 2^-52) * 2^1023, so this is DBL_MAX plus half its last unit. The case of
    // exact equality also throws.
    const long double overflow_from =
        std::ldexp(2.0L - std::ldexp(1.0L, -DBL_MANT_DIG), DBL_MAX_EXP - 1);
    if (std::fabs(value) >= overflow_from)
        throw EOverflow("Floating point overflow");
    return static_cast<double>(value);
}

} // namespace

double StrToFloat(const std::string &text, const FormatSettings &settings)
{
    const NumberParts parts = Parse(text, settings.decimal_separator);
    const long double magnitude = ExtendedMagnitude(parts);
    return Narrowed(parts.negative ? -magnitude : magnitude);
}
