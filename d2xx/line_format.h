// Word length, stop bits and parity of the serial line.
#ifndef D2XX_LINE_FORMAT_H
#define D2XX_LINE_FORMAT_H

#include <cstdint>
#include <optional>

namespace d2xx {

enum class Parity { None, Odd, Even, Mark, Space };

struct LineFormat {
    unsigned dataBits; // 7 or 8
    unsigned stopBits; // 1 or 2
    Parity parity;
};

// The line format that D2XX's word length, stop bits and parity codes
// name; nullopt for codes it does not define.
std::optional<LineFormat> lineFormatFromD2xx(uint8_t wordLength, uint8_t stopBits,
                                             uint8_t parity);

} // namespace d2xx

#endif
