// What the board reports, as plain values: one byte each on the link.
#ifndef TQ735_BOARD_BOARD_STATE_H
#define TQ735_BOARD_BOARD_STATE_H

#include <array>
#include <cstdint>
#include <string>

#include "board_protocol.h"

namespace tq735 {

using ::kOutputNames;
using ::OutputName;
using ::Thresholds;

// One answer to the temperature request: TH1 to TH4 and the state bits.
struct Temperatures {
    std::array<uint8_t, kThermometers> th{};
    uint8_t state = 0;

    bool FanOn() const { return (state & kFanOnBit) != 0; }
    bool AlarmOn() const { return (state & kAlarmOnBit) != 0; }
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
