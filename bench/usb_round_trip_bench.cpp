// GetTemp round trips through the real device library, libftd2xx and
// libftdi1 to tq735-sim behind an emulated FT232R (tests/harness/emulated_usb),
// with the chip's latency timer at the library's 2 ms and at the chip's default 16 ms.
// The receive purge before each request is a control transfer on this path:
// it is counted per call, and timed alone through FT_Purge.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "emulated_bus.h"
#include "ftd2xx.h"
#include "simulator_process.h"
#include "tq735usb.h"

namespace {

constexpr const char *kSerial = "TQ735B01";

size_t ReceivePurges(const usbtest::EmulatedBus &bus)
{
    const auto events = bus.Events(kSerial);
    return static_cast<size_t>(std::count(events.begin(), events.end(), "purge rx"));
}

void GetTempOverUsb(benchmark::State &state)
{
    tq735test::SimulatorProcess board({"--info", "TQ-735 bench board"});
    if (board.Pty().empty()) {
        state.SkipWithError("tq735-sim did not start");
        return;
    }
    unsetenv("D2XX_PORTS");
    usbtest::EmulatedBus bus;
    bus.Plug(kSerial, "FT232R USB UART", board.Pty());
    // The chip keeps this timer whatever the library sets.
    bus.PinLatency(kSerial, static_cast<uint8_t>(state.range(0)));
    if (!TQ735_OpenDevice()) {
        state.SkipWithError("the board behind the emulated converter did not open");
        return;
    }
    const size_t purges_before = ReceivePurges(bus);
    int32_t th1 = 0, th2 = 0, th3 = 0, th4 = 0, bits = 0;
    for (auto _ : state) {
        if (!TQ735_GetTemp(&th1, &th2, &th3, &th4, &bits)) {
            const char *error = nullptr;
            TQ735_GetLastError(&error);
            state.SkipWithError(("GetTemp failed: " + std::string(error)).c_str());
            break;
        }
        benchmark::DoNotOptimize(th1);
    }
    TQ735_CloseDevice();
    const double calls = static_cast<double>(state.iterations());
    state.counters["round_trips"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    state.counters["purges_per_call"] =
        static_cast<double>(ReceivePurges(bus) - purges_before) / std::max(calls, 1.0);
}

// The purge alone, as the library makes it before each request.
void ReceivePurgeOverUsb(benchmark::State &state)
{
    unsetenv("D2XX_PORTS");
    usbtest::EmulatedBus bus;
    bus.Plug(kSerial, "FT232R USB UART");
    FT_HANDLE handle = nullptr;
    if (FT_Open(0, &handle) != FT_OK) {
        state.SkipWithError("the emulated converter did not open");
        return;
    }
    for (auto _ : state) {
        if (FT_Purge(handle, FT_PURGE_RX) != FT_OK) {
            state.SkipWithError("FT_Purge failed");
            break;
        }
    }
    FT_Close(handle);
}

// The process mostly waits for the converter, so wall-clock time is what counts.
BENCHMARK(GetTempOverUsb)
    ->ArgName("latency_ms")
    ->Arg(2)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(ReceivePurgeOverUsb)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
