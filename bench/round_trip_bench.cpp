// Command round trips per second through the real device library and
// libftd2xx to tq735-sim on a pseudo-terminal: GetTemp in a loop, on a line
// that sends at once and on one that takes a 38400 baud line's byte time.
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "simulator_process.h"
#include "tq735usb.h"

namespace {

void GetTempRoundTrips(benchmark::State &state, const std::vector<std::string> &options)
{
    tq735test::SimulatorProcess board(options);
    if (board.pty().empty()) {
        state.SkipWithError("tq735-sim did not start");
        return;
    }
    setenv("D2XX_PORTS", board.pty().c_str(), 1);
    if (!TQ735_OpenDevice()) {
        state.SkipWithError("the simulated board did not open");
        return;
    }
    int32_t th1 = 0, th2 = 0, th3 = 0, th4 = 0, bits = 0;
    for (auto _ : state) {
        if (!TQ735_GetTemp(&th1, &th2, &th3, &th4, &bits)) {
            state.SkipWithError("GetTemp failed");
            break;
        }
        benchmark::DoNotOptimize(th1);
    }
    TQ735_CloseDevice();
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The process mostly waits for the line, so wall-clock time is what counts.
BENCHMARK_CAPTURE(GetTempRoundTrips, instant_line, std::vector<std::string>{})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GetTempRoundTrips, baud_paced, std::vector<std::string>{"--baud-pace"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
