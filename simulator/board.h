// The board's command set: a request frame's contents in, the reply's out.
// No I/O and no clock here; the caller lets the thermal model's time pass.
#ifndef TQ735_SIM_BOARD_H
#define TQ735_SIM_BOARD_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board_protocol.h"
#include "thermal_model.h"

namespace tq735sim {

// Frame addresses are seven bits wide.
constexpr uint8_t kMaxAddress = 0x7F;

// One frame's contents, request or reply. Address 0: no address byte.
struct Frame {
    uint8_t address = 0;
    uint8_t command = 0;
    std::vector<uint8_t> data;
};

struct Board {
    Board(std::string info_text, double ambient_celsius)
        : info(std::move(info_text)),
          thermal(ambient_celsius)
    {
    }

    ThermalInputs Inputs() const { return {outs, fan, alarm}; }

    std::string info;
    // 0: the board has no address of its own and answers unaddressed frames only.
    uint8_t address = 0;
    uint8_t outs = 0;
    Thresholds fan{50, 45};
    Thresholds alarm{55, 50};
    ThermalModel thermal;
};

// Unaddressed frames are for every board; an addressed one only for the
// board that carries that address.
bool IsForBoard(const Board &board, const Frame &request);

// Carries out the request and builds the reply, which goes back under the
// request's command code and address.
Frame HandleRequest(Board &board, const Frame &request);

// What a board too busy to carry out the request answers. The echo and the
// information replies carry no status byte, so their busy answer is the
// board-wide reply with code 0.
Frame BusyReply(const Frame &request);

} // namespace tq735sim

#endif
