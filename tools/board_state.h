// What the board reports, as plain values: one byte each on the link.
#ifndef TQ735_TOOLS_BOARD_STATE_H
#define TQ735_TOOLS_BOARD_STATE_H

#include <array>
#include <cstdint>
#include <string>

namespace tq735 {

// Output bits 0 to 5 switch OUT1 to OUT6, bit 6 is ENABLE; bit 7 has no name
// and is passed through as it is.
struct OutputName {
    const char *name;
    uint8_t mask;
};
inline constexpr std::array<OutputName, 7> kOutputNames{{
    {"OUT1", 0x01},
    {"OUT2", 0x02},
    {"OUT3", 0x04},
    {"OUT4", 0x08},
    {"OUT5", 0x10},
    {"OUT6", 0x20},
    {"ENABLE", 0x40},
}};

// Temperatures in whole degrees Celsius at which the fan or the alarm is
// switched on and off.
struct Thresholds {
    uint8_t t_on = 0;
    uint8_t t_off = 0;
};

// One answer to the temperature request: TH1 to TH4 and the state bits.
struct Temperatures {
    std::array<uint8_t, 4> th{};
    uint8_t state = 0;

    bool fan_on() const { return (state & 0x01) != 0; }
    bool alarm_on() const { return (state & 0x02) != 0; }
};

// What one poll of a watch reads.
struct Reading {
    Temperatures temperatures;
    Thresholds fan;
    Thresholds alarm;
};

// Every value the board has: a reading and the rest.
struct BoardState : Reading {
    std::string info;
    uint8_t outputs = 0;
};

} // namespace tq735

#endif
