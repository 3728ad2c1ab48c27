#ifndef TQ735_CONTROLS_FLOAT_TO_STR_H
#define TQ735_CONTROLS_FLOAT_TO_STR_H

#include <cstdint>
#include <string>

#include "format_settings.h"

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The text of a number, in UTF-8.
// Precision is the number of significant digits, 2 to 18 (values outside act
// as the nearest end). Digits is, by format:
//   ffFixed, ffNumber, ffCurrency: the number of decimals, 0 to 18. The number
//     is cut at Precision significant digits or at the last decimal, whichever
//     comes first, and rounded half away from zero; places after the cut show 0.
//     ffNumber and ffCurrency group the integer digits by the thousand separator.
//     ffFixed and ffNumber fall back to ffGeneral when the rounded number has
//     more integer digits than Precision; ffCurrency always shows the amount.
//   ffExponent: the least number of exponent digits, 0 to 3; more sets none.
//   ffGeneral: unused.
// ffGeneral is the shortest text of the number rounded to Precision digits:
// fixed notation, or d.dddE-n when it has more integer digits than Precision or
// is below 0.0001. NaN reads "NAN", infinities "INF" and "-INF". A number that
// rounds to zero carries no minus sign.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const FormatSettings &settings);

#endif
