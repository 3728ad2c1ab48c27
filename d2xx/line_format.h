// Word length, stop bits and parity of the serial line.
#ifndef D2XX_LINE_FORMAT_H
#define D2XX_LINE_FORMAT_H

#include <cstdint>
#include <optional>

namespace d2xx {

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };

struct LineFormat {
    unsigned data_bits; // 7 or 8
    unsigned stop_bits; // 1 or 2
    Parity parity;
};

// The line format that D2XX's word length, stop bits and parity codes
// name; nullopt for codes it does not define.
std::optional<LineFormat> LineFormatFromD2xx(uint8_t word_length, uint8_t stop_bits,
                                             uint8_t parity);

} // namespace d2xx

#endif
