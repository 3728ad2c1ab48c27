#include "line_format.h"

#include "ftd2xx.h"

namespace d2xx {

namespace {

std::optional<unsigned> dataBitsFrom(uint8_t code)
{
    if (code == FT_BITS_7 || code == FT_BITS_8)
        return code;
    return std::nullopt;
}

std::optional<unsigned> stopBitsFrom(uint8_t code)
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

std::optional<Parity> parityFrom(uint8_t code)
{
    switch (code) {
    case FT_PARITY_NONE:
        return Parity::None;
    case FT_PARITY_ODD:
        return Parity::Odd;
    case FT_PARITY_EVEN:
        return Parity::Even;
    case FT_PARITY_MARK:
        return Parity::Mark;
    case FT_PARITY_SPACE:
        return Parity::Space;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<LineFormat> lineFormatFromD2xx(uint8_t wordLength, uint8_t stopBits,
                                             uint8_t parity)
{
    const auto data = dataBitsFrom(wordLength);
    const auto stop = stopBitsFrom(stopBits);
    const auto par = parityFrom(parity);
    if (!data || !stop || !par)
        return std::nullopt;
    return LineFormat{*data, *stop, *par};
}

} // namespace d2xx
