// A thin layer over the device library: one open board for the life of the
// object, its calls with their outcome and the library's error text.
#ifndef TQ735_BOARD_BOARD_ACCESS_H
#define TQ735_BOARD_BOARD_ACCESS_H

#include <cstdint>
#include <string>

#include "board_state.h"
#include "result.h"

namespace tq735 {

// Each call fails with the library's last-error text.

class OpenBoard {
public:
    // Opens the first converter that answers as a TQ-735.
    OpenBoard();
    // Closes the board when it was opened.
    ~OpenBoard();
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;

    // How the open went; its reason may be empty when no converter answered at all.
    const Result<void> &Opened() const { return opened_; }
    // Why the open failed, in words even when the library gave none.
    std::string OpenErrorText() const;
    // Closes the board and looks for it again, as a new object would.
    const Result<void> &Reopen();

    Result<void> ReadInfo(std::string &info);
    Result<void> ReadTemperatures(Temperatures &temperatures);
    // The temperatures and both threshold pairs; any failing request fails
    // the whole read, as below.
    Result<void> ReadReading(Reading &reading);
    Result<void> ReadOutputs(uint8_t &bits);
    // Every value the board has; any failing request fails the whole read.
    Result<void> ReadState(BoardState &state);

    Result<void> SetOutputs(uint8_t bits);
    Result<void> SetFan(const Thresholds &thresholds);
    Result<void> SetAlarm(const Thresholds &thresholds);

private:
    void Open();
    void Close();

    Result<void> opened_;
};

} // namespace tq735

#endif
