// GetTemp through the device library on the paced line (tq735-sim
// --baud-pace), reached on its own pty and through ser2net with RFC 2217 on
// loopback, in turns so that both see the same machine. Commands are spaced
// 20 ms apart, as a poll would space them, so that the library's quiet-line
// wait after a reply does not count.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "ser2net_process.h"
#include "simulator_process.h"
#include "tq735usb.h"

namespace {

using tq735test::Ser2netProcess;
using tq735test::SimulatorProcess;

enum class Path { kPty, kRfc2217 };

void GetTemp(benchmark::State &state, Path path)
{
    SimulatorProcess board({"--baud-pace"});
    std::optional<Ser2netProcess> server;
    std::string port = board.Pty();
    if (path == Path::kRfc2217) {
        server.emplace(std::vector<tq735test::ServedDevice>{{tq735test::Served::kRfc2217, port}});
        port = server->Url(0);
    }
    ::setenv("D2XX_USB", "off", 1);
    ::setenv("D2XX_PORTS", port.c_str(), 1);
    if (board.Pty().empty() || (server && !server->Serving()) || !TQ735_OpenDevice()) {
        state.SkipWithError("the board did not open");
        return;
    }
    int32_t th[5];
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        const bool ok = TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &th[4]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            state.SkipWithError("GetTemp failed");
            break;
        }
        state.SetIterationTime(took.count());
    }
    TQ735_CloseDevice();
}

void Register()
{
    for (const auto &[name, path] : {std::pair{"paced/GetTemp/pty", Path::kPty},
                                     std::pair{"paced/GetTemp/rfc2217_loopback", Path::kRfc2217}})
        benchmark::RegisterBenchmark(name, GetTemp, path)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
