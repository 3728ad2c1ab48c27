// The FT232R's vendor requests as the chip reads them: what a baud-rate
// divisor and a line-property word mean.
#ifndef TQ735_TESTS_HARNESS_SIO_REQUESTS_H
#define TQ735_TESTS_HARNESS_SIO_REQUESTS_H

#include <cstdint>
#include <optional>
#include <string>

namespace ft232r {

// The baud rate that a divisor sent as wValue and wIndex gives on the chip's
// 3 MHz clock, rounded to the nearest whole baud.
uint32_t BaudFromDivisor(uint16_t value, uint16_t index);

// A line-property word as "8N1": data bits, parity letter (N, O, E, M, S)
// and stop bits ("1.5" for one and a half); " break" when a break is on.
// None for a parity or stop-bit code the chip does not know.
std::optional<std::string> LineFormatText(uint16_t value);

} // namespace ft232r

#endif
