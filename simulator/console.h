// Commands typed on standard input while the simulator serves: for demos,
// and for tests that change the board in the middle of a run.
#ifndef TQ735_SIM_CONSOLE_H
#define TQ735_SIM_CONSOLE_H

#include <string>

#include "board.h"
#include "faults.h"

namespace tq735sim {

// Carries out one console line on the board and its faults and gives back
// the answer to print, one line without its newline.
std::string RunConsoleLine(const std::string &line, Board &board, FaultInjector &faults);

// Collects the console's bytes into lines, each at most kMaxLine long; a
// longer line is refused whole rather than cut into commands.
class ConsoleReader {
public:
    static constexpr size_t kMaxLine = 200;

    // Reads what waits on fd; false once it is closed.
    bool ReadFrom(int fd, Board &board, FaultInjector &faults);

private:
    std::string pending_;
    bool overlong_ = false;
};

} // namespace tq735sim

#endif
