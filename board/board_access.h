// A thin layer over the device library: one open board for the life of the
// object, its calls with their outcome and the library's error text.
#ifndef TQ735_BOARD_BOARD_ACCESS_H
#define TQ735_BOARD_BOARD_ACCESS_H

#include <cstdint>
#include <string>

#include "board_state.h"

namespace tq735 {

struct CallResult {
    bool ok = true;
    std::string error; // the library's last-error text after a failure
};

class OpenBoard {
public:
    // Opens the first converter that answers as a TQ-735.
    OpenBoard();
    // Closes the board when it was opened.
    ~OpenBoard();
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;

    // How the open went; the text may be empty when no converter answered at all.
    const CallResult &Opened() const { return opened_; }
    // Why the open failed, in words even when the library gave none.
    std::string OpenErrorText() const;
    // Closes the board and looks for it again, as a new object would.
    const CallResult &Reopen();

    CallResult ReadInfo(std::string &info);
    CallResult ReadTemperatures(Temperatures &temperatures);
    // The temperatures and both threshold pairs; any failing request fails
    // the whole read, as below.
    CallResult ReadReading(Reading &reading);
    CallResult ReadOutputs(uint8_t &bits);
    // Every value the board has; any failing request fails the whole read.
    CallResult ReadState(BoardState &state);

    CallResult SetOutputs(uint8_t bits);
    CallResult SetFan(const Thresholds &thresholds);
    CallResult SetAlarm(const Thresholds &thresholds);

private:
    void Open();
    void Close();

    CallResult opened_;
};

} // namespace tq735

#endif
