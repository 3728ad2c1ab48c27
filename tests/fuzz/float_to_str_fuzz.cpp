// FloatToStrF against any double, format, precision and digits: it never
// throws and its text has a bounded length. With the default settings the
// text of a finite number reads back:
//
// - Exactly, from ffExponent with 18 digits. Rounding to 18 significant
//   digits moves x by at most 0.5e-17 of its leading power of ten, under a
//   tenth of half the gap between neighbouring doubles (at least 2^-54 of x).
//   StrToFloat's extended step adds at most 2^-64 of x, so the nearest double
//   stays x. 17 digits would leave too little room for that second rounding.
// - For ffGeneral, ffExponent, ffFixed and ffNumber (without its group
//   separators) as any precision and digits give it, within half the place
//   where the format cut the number: 10^(1-P) of x's leading power of ten,
//   at most |x| * 10^(1-P), or for the fixed forms 10^-Digits when that is
//   coarser; plus the last rounding to a double. Rounding up may pass the
//   largest double, which StrToFloat refuses with EOverflow.
//
// Input: the double's eight bytes, then format, precision, digits (signed
// bytes, so out-of-range values come too) and a choice of settings.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "float_to_str.h"
#include "str_to_float.h"
#include "fuzz_check.h"

namespace {

const FormatSettings kDefault;
const FormatSettings kSettings[] = {
    kDefault,
    {",", ".", "\xE2\x82\xAC", 3, 8},              // comma and euro sign after the amount
    {"\xD9\xAB", "", "\xD8\xB1.\xD8\xB3.", 2, 12}, // no grouping, multi-byte texts
    {".", "\xE2\x80\xAF", "CHF", 200, 77},         // patterns beyond the tables
};

size_t LengthBound(TFloatFormat format, const FormatSettings &settings)
{
    const size_t decimal = settings.decimal_separator.size();
    const size_t group = settings.thousand_separator.size();
    // An amount shows every integer digit: up to 309 of them, in 103 groups.
    if (format == ffCurrency)
        return 309 + 102 * group + decimal + 18 + settings.currency_string.size() + 4;
    // Sign, 18 integer digits in 6 groups, separator, 18 decimals; the
    // scientific forms are shorter.
    return 37 + decimal + 5 * group;
}

long double GapBelow(double x)
{
    x = std::fabs(x);
    return x == 0 ? DBL_TRUE_MIN : x - std::nextafter(x, 0.0);
}

double ReadBack(std::string text, TFloatFormat format)
{
    if (format == ffNumber)
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return StrToFloat(text, kDefault);
}

void CheckReadsBack(double x, TFloatFormat format, int precision, int digits)
{
    const int significant = std::clamp(precision, 2, 18);
    long double place = std::fabs(static_cast<long double>(x)) * std::pow(10.0L, 1 - significant);
    if (format == ffFixed || format == ffNumber)
        place = std::max(place, std::pow(10.0L, -std::clamp(digits, 0, 18)));
    const long double allowed = place / 2 * (1 + 1e-12L);
    try {
        const double y = ReadBack(FloatToStrF(x, format, precision, digits, kDefault), format);
        const long double slack = 2 * std::max(GapBelow(x), GapBelow(y));
        FUZZ_CHECK(std::fabs(static_cast<long double>(y) - x) <= allowed + slack);
        FUZZ_CHECK(y == 0 || std::signbit(y) == std::signbit(x));
    } catch (const EOverflow &) {
        FUZZ_CHECK(std::fabs(static_cast<long double>(x)) + allowed >= DBL_MAX);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t input[12] = {};
    if (size > 0)
        std::memcpy(input, data, std::min(size, sizeof input));
    double x = 0;
    std::memcpy(&x, input, sizeof x);
    const auto format = static_cast<TFloatFormat>(input[8]);
    const int precision = static_cast<int8_t>(input[9]);
    const int digits = static_cast<int8_t>(input[10]);
    const FormatSettings &settings = kSettings[input[11] % 4];

    std::string text;
    try {
        text = FloatToStrF(x, format, precision, digits, settings);
    } catch (...) {
        FuzzPropertyBroken(__FILE__, __LINE__, "FloatToStrF never throws");
    }
    FUZZ_CHECK(!text.empty() && text.size() <= LengthBound(format, settings));
    if (std::isnan(x))
        FUZZ_CHECK(text == "NAN");
    if (std::isinf(x))
        FUZZ_CHECK(text == (x > 0 ? "INF" : "-INF"));
    if (!std::isfinite(x))
        return 0;

    FUZZ_CHECK(StrToFloat(FloatToStrF(x, ffExponent, 18, 0, kDefault), kDefault) == x);
    if (format == ffGeneral || format == ffExponent || format == ffFixed || format == ffNumber)
        CheckReadsBack(x, format, precision, digits);
    return 0;
}
