// The device library as a program uses it, against simulated boards. The
// library reads D2XX_PORTS at every open, so a test points it at the
// simulators' pseudo-terminals just before TQ735_OpenDevice.
#ifndef TQ735_TESTS_HARNESS_BOARD_SESSION_H
#define TQ735_TESTS_HARNESS_BOARD_SESSION_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator_process.h"
#include "tq735usb.h"

namespace e2e {

using std::chrono::milliseconds;
using tq735test::SimulatorProcess;

// What the simulated board of a BoardTest answers to the information command.
extern const char *const kBoardInfo;
extern const char *const kNoResponse;

// The library's next open tries these ports in this order.
void UsePorts(const std::vector<std::string> &paths);
// The library's next open finds no port named at all.
void UseNoPorts();

std::string LastError();
// The information text of the open board; empty when the command failed.
std::string Info();

// The five values of TQ735_GetTemp.
struct Temperatures {
    int32_t th[4] = {-1, -1, -1, -1};
    int32_t state = -1;

    bool Read() { return TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &state); }
};

// How long the call took on the wall clock.
template <class Call> milliseconds TimeOf(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
}

// Two GetTemp calls on a board that has gone: each fails with no response,
// and sooner than `bound`, so that a lost board never hangs its caller.
void ExpectTwoCommandsFailWithin(milliseconds bound);

// One simulated board, opened through the library as the only device and
// closed again at the end of the test. How the library reaches it is the
// suite's own: a pseudo-terminal in D2XX_PORTS, or an emulated USB converter.
class BoardTest : public testing::Test {
protected:
    // Starts the board's simulator with these options (besides kBoardInfo)
    // and opens it.
    void OpenBoard(const std::vector<std::string> &options = {});
    void TearDown() override { TQ735_CloseDevice(); }

    // Starts the board's simulator for OpenBoard.
    void StartBoard(const std::vector<std::string> &options);

    std::optional<SimulatorProcess> board_;
};

} // namespace e2e

#endif
