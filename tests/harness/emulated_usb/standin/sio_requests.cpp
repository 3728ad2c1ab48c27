#include "sio_requests.h"

#include <cmath>

namespace ft232r {

uint32_t BaudFromDivisor(uint16_t value, uint16_t index)
{
    constexpr double kClock = 3000000.0;
    // The 14 low bits are the whole part; the three-bit code in bits 14 and
    // 15 of the value and bit 0 of the index picks the eighths.
    static constexpr unsigned kEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const unsigned whole = value & 0x3FFFu;
    const unsigned code = (value >> 14) | ((index & 1u) << 2);
    // Whole parts 0 and 1 with no fraction are the chip's two fastest rates.
    if (code == 0 && whole == 0)
        return 3000000;
    if (code == 0 && whole == 1)
        return 2000000;
    const double divisor = whole + kEighths[code] / 8.0;
    return static_cast<uint32_t>(std::lround(kClock / divisor));
}

std::optional<std::string> LineFormatText(uint16_t value)
{
    static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
    static constexpr const char *kStopBits[] = {"1", "1.5", "2"};
    const unsigned data_bits = value & 0xFFu;
    const unsigned parity = (value >> 8) & 0x7u;
    const unsigned stop_bits = (value >> 11) & 0x7u;
    if (parity >= sizeof kParity || stop_bits >= 3)
        return std::nullopt;
    std::string text = std::to_string(data_bits) + kParity[parity] + kStopBits[stop_bits];
    if (value & (1u << 14))
        text += " break";
    return text;
}

} // namespace ft232r
