/*
 * Translates D2XX's word length, stop bits and parity codes into a LineFormat, each code checked
 * by its own helper that gives nullopt for a code outside its set; LineFormatFromD2xx returns
 * nullopt when any of the three does.
 */
#include "line_format.h"

#include "ftd2xx.h"

namespace d2xx {

namespace {

std::optional<unsigned> DataBitsFrom(uint8_t code)
{
    // The code's own value is returned as the bit count.
    if (code == FT_BITS_7 || code == FT_BITS_8)
        return code;
    return std::nullopt;
}

std::optional<unsigned> StopBitsFrom(uint8_t code)
{
    switch (code) {
    case FT_STOP_BITS_1:
        return 1;
    case FT_STOP_BITS_2:
        return 2;
    default:
        return std::nullopt;
    }
}

std::optional<Parity> ParityFrom(uint8_t code)
{
    switch (code) {
    case FT_PARITY_NONE:
        return Parity::kNone;
    case FT_PARITY_ODD:
        return Parity::kOdd;
    case FT_PARITY_EVEN:
        return Parity::kEven;
    case FT_PARITY_MARK:
        return Parity::kMark;
    case FT_PARITY_SPACE:
        return Parity::kSpace;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<LineFormat> LineFormatFromD2xx(uint8_t word_length, uint8_t stop_bits, uint8_t parity)
{
    const auto data = DataBitsFrom(word_length);
    const auto stop = StopBitsFrom(stop_bits);
    const auto par = ParityFrom(parity);
    if (!data || !stop || !par)
        return std::nullopt;
    return LineFormat{*data, *stop, *par};
}

} // namespace d2xx
