/*
 * Produces the exact decimal expansion of a double and rounds it to a count of significant digits.
 * ExactDecimal splits the double into an integer mantissa and a power of two. It then scales the
 * mantissa in a base-10^9 BigInteger into an integer over a power of ten and reads its digits
 * back. RoundToDigits cuts that digit string in place. Both keep the header's DecimalDigits form,
 * with no leading or trailing zeros and zero as no digits with exponent 0.
 */
#include "decimal_digits.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tq735 {

static_assert(std::numeric_limits<double>::is_iec559, "double must be IEEE 754 binary64");

namespace {

// An unsigned integer of any size, in base 10^9 limbs, least significant first.
class BigInteger {
public:
    explicit BigInteger(std::uint64_t value)
    {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(value % kLimbBase));
            value /= kLimbBase;
        } while (value != 0);
    }

    // Multiplies by base^exponent, in steps whose factor stays below 2^32 so
    // that a limb times the factor plus the carry fits 64 bits.
    void MultiplyByPower(std::uint32_t base, int exponent)
    {
        while (exponent > 0) {
            std::uint64_t factor = 1;
            // For base 5 each step multiplies by 5^13, for base 2 by 2^31, the largest powers not
            // above UINT32_MAX.
            for (; exponent > 0 && factor * base <= UINT32_MAX; --exponent)
                factor *= base;
            MultiplyBy(static_cast<std::uint32_t>(factor));
        }
    }

    std::string ToString() const
    {
        // Each limb below the top is padded to nine digits: limbs {5, 1} read 1000000005.
        std::string text = std::to_string(limbs_.back());
        for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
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
        for (std::uint32_t &limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % kLimbBase);
            carry = product / kLimbBase;
        }
        for (; carry != 0; carry /= kLimbBase)
            limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    }

    std::vector<std::uint32_t> limbs_;
};

void StripTrailingZeros(std::string &digits)
{
    // On a string of zeros find_last_not_of gives npos, and npos + 1 wraps to 0, which empties it.
    digits.erase(digits.find_last_not_of('0') + 1);
}

} // namespace

char DecimalDigits::DigitAt(int position) const
{
    return position >= 0 && position < static_cast<int>(digits.size()) ? digits[position] : '0';
}

DecimalDigits ExactDecimal(double x)
{
    DecimalDigits number;
    x = std::fabs(x);
    if (x == 0)
        return number;

    int exponent = 0;
    const double fraction = std::frexp(x, &exponent); // x = fraction * 2^exponent
    // frexp puts fraction in [0.5, 1), so this is an integer below 2^53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, DBL_MANT_DIG));
    const int binary_exponent = exponent - DBL_MANT_DIG; // x = mantissa * 2^binaryExponent

    BigInteger scaled(mantissa);
    int decimal_places = 0;
    if (binary_exponent >= 0) {
        scaled.MultiplyByPower(2, binary_exponent);
    } else {
        // mantissa / 2^k = mantissa * 5^k / 10^k
        scaled.MultiplyByPower(5, -binary_exponent);
        decimal_places = -binary_exponent;
    }
    number.digits = scaled.ToString();
    // For 0.75 the mantissa is 3*2^51 with binary exponent -53; times 5^53 it is 75 followed by 51
    // zeros, 53 digits with 53 decimal places, so Exponent is 0 and Digits "75".
    number.exponent = static_cast<int>(number.digits.size()) - decimal_places;
    StripTrailingZeros(number.digits);
    return number;
}

void RoundToDigits(DecimalDigits &number, int count)
{
    if (count >= static_cast<int>(number.digits.size()))
        return;
    // Only the first dropped digit decides; since the digits are the whole expansion, a 5 there
    // means at least half a unit.
    const bool round_up = count >= 0 && number.digits[count] >= '5';
    number.digits.resize(count < 0 ? 0 : count);
    if (round_up) {
        // Trailing nines carry: Digits "9996" with Exponent 2 (99.96) and count 3 become "1" with
        // Exponent 3, that is 100.
        while (!number.digits.empty() && number.digits.back() == '9')
            number.digits.pop_back();
        if (number.digits.empty()) {
            number.digits = "1";
            ++number.exponent;
        } else {
            ++number.digits.back();
        }
    }
    StripTrailingZeros(number.digits);
    if (number.IsZero())
        number.exponent = 0;
}

} // namespace tq735
