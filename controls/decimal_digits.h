#ifndef TQ735_CONTROLS_DECIMAL_DIGITS_H
#define TQ735_CONTROLS_DECIMAL_DIGITS_H

#include <string>

namespace tq735 {

// The magnitude of a finite number as decimal digits:
// |x| = 0.D1 D2 D3 ... * 10^Exponent, with D1 not 0 and no trailing zeros.
// Zero has no digits and the exponent 0.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;

    bool IsZero() const { return digits.empty(); }
    // The digit at a position of Digits (0 is D1), or '0' outside them.
    char DigitAt(int position) const;
};

// Every digit of |x|, exactly. A double is m * 2^e, so its expansion is finite
// (at most 767 significant digits), and rounding on it rounds the true value.
DecimalDigits ExactDecimal(double x);

// Keeps the first `count` significant digits, rounding half away from zero on
// the digits after them. With count 0 the result is zero, or one unit of the
// next higher place when D1 is 5 or more; below 0 it is zero.
void RoundToDigits(DecimalDigits &number, int count);

} // namespace tq735

#endif
