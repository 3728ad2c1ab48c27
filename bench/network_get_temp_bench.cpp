// GetTemp through the device library on the paced line (tq735-sim
// --baud-pace), reached on its own pty and through ser2net on loopback
// with RFC 2217 and as raw TCP, beside the floor: a bare socket through the
// same kind of ser2net (raw TCP, TCP_NODELAY, TCP_QUICKACK after every read)
// that writes the request and reads the reply frame and nothing else.
// Spaced commands are 20 ms apart, as a poll would space them, so that the
// library's quiet-line wait after a reply does not count; back-to-back ones
// follow each other at once and do pay it.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "board_protocol.h"
#include "floor_client.h"
#include "ser2net_process.h"
#include "simulator_process.h"
#include "tq735usb.h"
#include "wake_codec.h"

namespace {

using tq735test::Ser2netProcess;
using tq735test::SimulatorProcess;

enum class Path { kPty, kRfc2217, kRawTcp };
enum class Client { kLibrary, kFloor };

struct Case {
    const char *name;
    Path path;
    Client client;
    bool spaced;
};

int PortOf(const std::string &url)
{
    return std::atoi(url.substr(url.rfind(':') + 1).c_str());
}

void GetTemp(benchmark::State &state, Case c)
{
    SimulatorProcess board({"--baud-pace"});
    std::optional<Ser2netProcess> server;
    std::string port = board.Pty();
    if (c.path != Path::kPty) {
        server.emplace(std::vector<tq735test::ServedDevice>{
            {c.path == Path::kRfc2217 ? tq735test::Served::kRfc2217 : tq735test::Served::kRawTcp,
             port}});
        port = server->Url(0);
    }
    if (board.Pty().empty() || (server && !server->Serving())) {
        state.SkipWithError("the board is not served");
        return;
    }
    uint8_t request[kWakeMaxFrame];
    const size_t request_length = WakeEncodeFrame(0, CmdGetTemp, 0, nullptr, request);
    std::unique_ptr<FloorClient> floor;
    if (c.client == Client::kFloor) {
        floor = std::make_unique<FloorClient>(PortOf(port));
        if (!floor->Ok()) {
            state.SkipWithError("the floor client did not connect");
            return;
        }
    } else {
        ::setenv("D2XX_USB", "off", 1);
        ::setenv("D2XX_PORTS", port.c_str(), 1);
        if (!TQ735_OpenDevice()) {
            state.SkipWithError("the board did not open");
            return;
        }
    }
    int32_t th[5];
    for (auto _ : state) {
        if (c.spaced)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        const bool ok = floor ? floor->Exchange(request, request_length) != 0
                              : TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &th[4]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            state.SkipWithError("GetTemp failed");
            break;
        }
        state.SetIterationTime(took.count());
    }
    if (!floor)
        TQ735_CloseDevice();
}

void Register()
{
    const Case cases[] = {
        {"paced/GetTemp/pty", Path::kPty, Client::kLibrary, true},
        {"paced/GetTemp/rfc2217_loopback", Path::kRfc2217, Client::kLibrary, true},
        {"paced/GetTemp/raw_tcp_loopback", Path::kRawTcp, Client::kLibrary, true},
        {"paced/GetTemp/floor_socket_raw_tcp", Path::kRawTcp, Client::kFloor, true},
        {"paced/GetTemp_back_to_back/rfc2217_loopback", Path::kRfc2217, Client::kLibrary, false},
        {"paced/GetTemp_back_to_back/raw_tcp_loopback", Path::kRawTcp, Client::kLibrary, false},
        {"paced/GetTemp_back_to_back/floor_socket_raw_tcp", Path::kRawTcp, Client::kFloor, false},
    };
    for (const Case &c : cases)
        benchmark::RegisterBenchmark(c.name, GetTemp, c)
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
