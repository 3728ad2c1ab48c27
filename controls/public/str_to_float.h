#ifndef TQ735_CONTROLS_STR_TO_FLOAT_H
#define TQ735_CONTROLS_STR_TO_FLOAT_H

#include <string>

#include "exception.h"
#include "format_settings.h"

// A text that is not a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A number beyond the range of a double.
class EOverflow : public Exception {
public:
    using Exception::Exception;
};

// The number of a UTF-8 text: spaces, an optional sign, digits, optionally the
// decimal separator with digits, optionally an exponent (E or e, an optional
// sign, digits), spaces. A digit or the separator must come before the
// exponent; an exponent without digits counts as 0, and exponent digits stop
// being read once the exponent reaches 500. The value is computed in extended
// precision where long double is wider than double, then narrowed.
// Throws EConvertError for a text that is not a number, EOverflow for a number
// whose magnitude a double cannot hold. A number too small for a double is 0.
double StrToFloat(const std::string &text, const FormatSettings &settings);

#endif
