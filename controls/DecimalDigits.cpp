/*
 * Gives the exact decimal expansion of a double's magnitude and rounds such expansions to a count
 * of significant digits. A number is a digit string and an exponent worth 0.Digits × 10^Exponent,
 * so 1234.5 is ("12345", 4). ExactDecimal multiplies the binary mantissa out in a base-10^9
 * BigInteger, so no digit is lost.
 */
#include "DecimalDigits.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");

namespace {

// An unsigned integer of any size, in base 10^9 limbs, least significant first.
class BigInteger {
public:
    explicit BigInteger(std::uint64_t value)
    {
        // The do-while leaves at least one limb even for 0, which ToString's FLimbs.back() needs.
        do {
            FLimbs.push_back(static_cast<std::uint32_t>(value % kLimbBase));
            value /= kLimbBase;
        } while (value != 0);
    }

    // Multiplies by base^exponent, in steps whose factor stays below 2^32 so
    // that a limb times the factor plus the carry fits 64 bits.
    void MultiplyByPower(std::uint32_t base, int exponent)
    {
        while (exponent > 0) {
            std::uint64_t factor = 1;
            // Base 5 gathers 5^13 = 1220703125 per step, and base 2 gathers 2^31.
            for (; exponent > 0 && factor * base <= UINT32_MAX; --exponent)
                factor *= base;
            MultiplyBy(static_cast<std::uint32_t>(factor));
        }
    }

    std::string ToString() const
    {
        // Lower limbs are padded to nine digits, so limbs {5, 1} give "1000000005".
        std::string text = std::to_string(FLimbs.back());
        for (auto limb = FLimbs.rbegin() + 1; limb != FLimbs.rend(); ++limb) {
            const std::string part = std::to_string(*limb);
            text.append(kLimbDigits - part.size(), '0');
            text += part;
        }
        return text;
    }

private:
    static constexpr std::uint32_t kLimbBase = 1000000000;
    static constexpr std::size_t kLimbDigits = 9;

    void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : FLimbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % kLimbBase);
            carry = product / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            FLimbs.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    }

    std::vector<std::uint32_t> FLimbs;
};

void StripTrailingZeros(std::string& digits)
{
    // For an all-zero or empty string find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    digits.erase(digits.find_last_not_of('0') + 1);
}

}  // namespace

char DecimalDigits::DigitAt(int position) const
{
    return position >= 0 && position < static_cast<int>(Digits.size()) ? Digits[position] : '0';
}

DecimalDigits ExactDecimal(double x)
{
    DecimalDigits number;
    x = std::fabs(x);
    if (x == 0)
        return number;

    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);  // x = fraction * 2^exponent
    // fraction lies in [0.5, 1), so this is an exact integer below 2^53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, DBL_MANT_DIG));
    const int binaryExponent = exponent - DBL_MANT_DIG;  // x = mantissa * 2^binaryExponent

    BigInteger scaled(mantissa);
    int decimalPlaces = 0;
    if (binaryExponent >= 0) {
        scaled.MultiplyByPower(2, binaryExponent);
    } else {
        // mantissa / 2^k = mantissa * 5^k / 10^k
        scaled.MultiplyByPower(5, -binaryExponent);
        // Example: 0.5 gives mantissa 2^52 and binaryExponent -53. 2^52 × 5^53 = 5 × 10^52 has 53
        // digits, so Exponent is 53 - 53 = 0 and Digits is "5".
        decimalPlaces = -binaryExponent;
    }
    number.Digits = scaled.ToString();
    number.Exponent = static_cast<int>(number.Digits.size()) - decimalPlaces;
    StripTrailingZeros(number.Digits);
    return number;
}

void RoundToDigits(DecimalDigits& number, int count)
{
    if (count >= static_cast<int>(number.Digits.size()))
        return;
    // The first dropped digit decides, so ties round up. A negative count drops every digit with
    // no round-up.
    const bool roundUp = count >= 0 && number.Digits[count] >= '5';
    number.Digits.resize(count < 0 ? 0 : count);
    if (roundUp) {
        // Example: "1995" cut to 3 becomes "2" (2000). "999" cut to 2 loses every digit and
        // becomes "1" with Exponent one higher.
        while (!number.Digits.empty() && number.Digits.back() == '9')
            number.Digits.pop_back();
        if (number.Digits.empty()) {
            number.Digits = "1";
            ++number.Exponent;
        } else {
            ++number.Digits.back();
        }
    }
    StripTrailingZeros(number.Digits);
    if (number.IsZero())
        number.Exponent = 0;
}
