// StrToFloat against any text: it gives a finite double or throws
// EConvertError or EOverflow, nothing else. With the point as separator a
// number it takes must be the one the C library reads (computed, as here, in
// extended precision and then narrowed), and an overflow must be a number
// beyond the range of a double.
//
// The first input byte picks the decimal separator; the rest is the text.
#include <cmath>
#include <cstdlib>
#include <string>

#include "str_to_float.h"
#include "fuzz_check.h"

namespace {

FormatSettings WithSeparator(const char *separator)
{
    FormatSettings settings;
    settings.decimal_separator = separator;
    return settings;
}

// The point and the comma, the Arabic decimal separator of two bytes, and a
// letter that clashes with the exponent, which no locale has but which must
// not break anything either.
const FormatSettings kSettings[] = {WithSeparator("."), WithSeparator(","),
                                    WithSeparator("\xD9\xAB"), WithSeparator("e")};

// The number of a text that StrToFloat took, as strtold reads it; false when
// strtold does not read all of it.
bool CLibraryReads(const std::string &text, long double *value)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    std::string number = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // An exponent without digits counts as 0; strtold stops before it.
    if (!number.empty() && (number.back() == '+' || number.back() == '-'))
        number.pop_back();
    if (!number.empty() && (number.back() == 'e' || number.back() == 'E'))
        number.pop_back();
    char *end = nullptr;
    *value = std::strtold(number.c_str(), &end);
    return end == number.c_str() + number.size();
}

bool MantissaHasDigit(const std::string &text)
{
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    return mantissa.find_first_of("0123456789") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool point = data[0] % 4 == 0;
    const FormatSettings &settings = kSettings[data[0] % 4];
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);

    long double expected = 0;
    try {
        const double value = StrToFloat(text, settings);
        FUZZ_CHECK(std::isfinite(value));
        if (!point)
            return 0;
        if (CLibraryReads(text, &expected)) {
            FUZZ_CHECK(value == static_cast<double>(expected));
            FUZZ_CHECK(std::signbit(value) == std::signbit(expected));
        } else {
            // A lone separator, which strtold refuses, reads as zero.
            FUZZ_CHECK(!MantissaHasDigit(text) && value == 0);
        }
    } catch (const EConvertError &error) {
        FUZZ_CHECK(error.Message() == "'" + text + "' is not a valid floating point value");
    } catch (const EOverflow &) {
        if (point)
            FUZZ_CHECK(CLibraryReads(text, &expected) && std::isinf(static_cast<double>(expected)));
    }
    return 0;
}
