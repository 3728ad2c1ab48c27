// The board's exchanges through the device library and libftd2xx against
// tq735-sim, each beside the floor client's on a simulator of its own in
// the same run: on a paced 38400 baud line (round trips), on an instant
// line (processor time and heap use per command), through a converter
// with a latency timer, and opening past silent foreign devices.
// bench/run turns the counters into the table of bench/README.md.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "board_commands.h"
#include "floor_client.h"
#include "simulator_process.h"
#include "tq735usb.h"

namespace {

using Clock = std::chrono::steady_clock;
using Options = std::vector<std::string>;
using tq735test::SimulatorProcess;

const Options kPaced = {"--baud-pace"};
const Options kInstant = {};
// Frozen temperatures: every reply keeps its length, and so its wire time.
const Options kFrozen = {"--time-scale", "0"};

// Room for every iteration of the longest run, so that keeping the times
// allocates nothing while they are taken.
constexpr size_t kMaxIterations = 1 << 20;

// A simulator with the options, its temperatures frozen; null, with the
// benchmark marked as failed, when it did not start.
std::unique_ptr<SimulatorProcess> StartBoard(benchmark::State &state, const Options &options)
{
    Options all = kFrozen;
    all.insert(all.end(), options.begin(), options.end());
    auto board = std::make_unique<SimulatorProcess>(all);
    if (!board->pty().empty())
        return board;
    state.SkipWithError("tq735-sim did not start");
    return nullptr;
}

// The library opens the boards at these paths, in this order, while it lives.
class LibraryBoard {
public:
    explicit LibraryBoard(const std::string &ports)
    {
        setenv("D2XX_PORTS", ports.c_str(), 1);
    }
    ~LibraryBoard() { TQ735_CloseDevice(); }
    bool Open() { return TQ735_OpenDevice(); }
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times each iteration's `step` by the wall clock; `after` runs untimed.
// Median and minimum go beside Google Benchmark's mean, in milliseconds.
void TimeEach(benchmark::State &state, const std::function<bool()> &step,
              const std::function<void()> &after = [] {})
{
    std::vector<double> times;
    times.reserve(kMaxIterations);
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = step();
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        if (times.size() < kMaxIterations)
            times.push_back(took.count() * 1e3);
        after();
        if (!ok) {
            state.SkipWithError("the exchange failed");
            return;
        }
    }
    state.counters["median_ms"] = Median(times);
    state.counters["min_ms"] = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

// Runs `body` with a simulated board that the library has open.
void WithLibrary(benchmark::State &state, const Options &options, const std::function<void()> &body)
{
    const auto board = StartBoard(state, options);
    if (!board)
        return;
    LibraryBoard library(board->pty());
    if (!library.Open())
        return state.SkipWithError("the library did not open the board");
    body();
}

// Runs `body` with the floor client on a simulated board's line.
void WithFloor(benchmark::State &state, const Options &options,
               const std::function<void(FloorClient &)> &body)
{
    const auto board = StartBoard(state, options);
    if (!board)
        return;
    FloorClient client(board->pty());
    if (!client.ok())
        return state.SkipWithError("the floor client did not open the line");
    body(client);
}

// One exchange after another through the library.
void Library(benchmark::State &state, const std::vector<const BoardCommand *> &commands,
             const Options &options)
{
    WithLibrary(state, options, [&] {
        TimeEach(state, [&] {
            return std::all_of(commands.begin(), commands.end(), [](const BoardCommand *command) {
                return command->through_library();
            });
        });
    });
}

// The same exchanges by the floor client; wire_bytes counts both frames of
// each, as they went over the line.
void Floor(benchmark::State &state, const std::vector<const BoardCommand *> &commands,
           const Options &options)
{
    std::vector<std::vector<uint8_t>> requests;
    for (const BoardCommand *command : commands)
        requests.push_back(RequestFrame(*command));
    WithFloor(state, options, [&](FloorClient &client) {
        size_t wire_bytes = 0;
        TimeEach(state, [&] {
            wire_bytes = 0;
            for (const auto &request : requests) {
                const size_t reply = client.Exchange(request.data(), request.size());
                if (reply == 0)
                    return false;
                wire_bytes += request.size() + reply;
            }
            return true;
        });
        state.counters["wire_bytes"] = static_cast<double>(wire_bytes);
    });
}

void OpenByLibrary(benchmark::State &state, const Options &options)
{
    const auto board = StartBoard(state, options);
    if (!board)
        return;
    LibraryBoard library(board->pty());
    TimeEach(state, [&] { return library.Open(); }, [] { TQ735_CloseDevice(); });
}

// What an open must do at the least: open the tty, set the line, drop what
// is queued and ask for the information text.
void OpenByFloor(benchmark::State &state, const Options &options)
{
    const auto board = StartBoard(state, options);
    if (!board)
        return;
    const auto request = RequestFrame(FindCommand("GetInfo"));
    std::optional<FloorClient> client;
    size_t reply = 0;
    TimeEach(
        state,
        [&] {
            client.emplace(board->pty());
            reply = client->ok() ? client->Exchange(request.data(), request.size()) : 0;
            return reply > 0;
        },
        [&] { client.reset(); });
    state.counters["wire_bytes"] = static_cast<double>(request.size() + reply);
}

// The board after `foreign` devices that never answer, all on paced lines.
void OpenPastSilentDevices(benchmark::State &state, int foreign)
{
    std::vector<std::unique_ptr<SimulatorProcess>> boards;
    std::string ports;
    for (int i = 0; i <= foreign; ++i) {
        Options options = kPaced;
        if (i < foreign)
            options.insert(options.end(), {"--silent", "1", "--info", "foreign device"});
        boards.push_back(StartBoard(state, options));
        if (!boards.back())
            return;
        ports += (ports.empty() ? "" : ":") + boards.back()->pty();
    }
    LibraryBoard library(ports);
    TimeEach(state, [&] { return library.Open(); }, [] { TQ735_CloseDevice(); });
    state.counters["budget_ms"] = 200.0 * foreign;
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time (user and system) per exchange on lines that cost no time
// of their own, through the library and by the floor client in turns, so
// that both meet the same load of the machine; and the library's heap
// allocations per exchange.
void InstantCosts(benchmark::State &state, const BoardCommand *command)
{
    constexpr int kTurn = 32; // exchanges of each side in a row
    const auto request = RequestFrame(*command);
    WithFloor(state, kInstant, [&](FloorClient &client) {
        WithLibrary(state, kInstant, [&] {
            double library = 0, floor = 0;
            uint64_t allocations = 0;
            bool ok = true;
            for (auto _ : state) {
                const double start = ProcessorSeconds();
                StartCountingAllocations();
                for (int i = 0; i < kTurn; ++i)
                    ok = command->through_library() && ok;
                allocations += StopCountingAllocations();
                const double middle = ProcessorSeconds();
                for (int i = 0; i < kTurn; ++i)
                    ok = client.Exchange(request.data(), request.size()) > 0 && ok;
                library += middle - start;
                floor += ProcessorSeconds() - middle;
            }
            if (!ok)
                return state.SkipWithError("an exchange failed");
            const double exchanges = static_cast<double>(state.iterations()) * kTurn;
            state.counters["library_cpu_us"] = library * 1e6 / exchanges;
            state.counters["floor_cpu_us"] = floor * 1e6 / exchanges;
            state.counters["allocations"] = static_cast<double>(allocations) / exchanges;
        });
    });
}

// Exchanges through the library and nothing else, for strace to count.
void ExchangesOnly(benchmark::State &state, const BoardCommand *command)
{
    WithLibrary(state, kInstant, [&] {
        for (auto _ : state) {
            if (!command->through_library())
                return state.SkipWithError("an exchange failed");
        }
    });
}

void RegisterManual(const std::string &name, const std::function<void(benchmark::State &)> &run,
                    double min_seconds = 1.0)
{
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(min_seconds);
}

void RegisterAll()
{
    std::vector<const BoardCommand *> window;
    for (const char *name : {"GetTemp", "GetFan", "GetAlarm", "GetOuts"})
        window.push_back(&FindCommand(name));

    for (const BoardCommand &command : BoardCommands()) {
        const std::vector<const BoardCommand *> one{&command};
        const std::string row = std::string("paced/") + command.name;
        RegisterManual(row + "/library", [one](auto &state) { Library(state, one, kPaced); });
        RegisterManual(row + "/floor", [one](auto &state) { Floor(state, one, kPaced); });
    }
    RegisterManual("paced/OpenDevice/library", [](auto &state) { OpenByLibrary(state, kPaced); });
    RegisterManual("paced/OpenDevice/floor", [](auto &state) { OpenByFloor(state, kPaced); });
    RegisterManual("paced/WindowRead/library",
                   [window](auto &state) { Library(state, window, kPaced); });
    RegisterManual("paced/WindowRead/floor", [window](auto &state) { Floor(state, window, kPaced); });

    for (const char *latency : {"2", "16"}) {
        const Options options = {"--baud-pace", "--converter-latency", latency};
        const std::vector<const BoardCommand *> get_temp{&FindCommand("GetTemp")};
        const std::string row = std::string("converter_latency/") + latency;
        RegisterManual(row + "/library",
                       [=](auto &state) { Library(state, get_temp, options); });
        RegisterManual(row + "/floor", [=](auto &state) { Floor(state, get_temp, options); });
    }

    for (int foreign : {0, 1, 3}) {
        benchmark::RegisterBenchmark(("open_past_silent/" + std::to_string(foreign)).c_str(),
                                     [foreign](auto &state) { OpenPastSilentDevices(state, foreign); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }

    for (const BoardCommand &command : BoardCommands()) {
        benchmark::RegisterBenchmark((std::string("instant/") + command.name).c_str(),
                                     [&command](auto &state) { InstantCosts(state, &command); })
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        // Fixed counts for bench/run, which counts the system calls of two
        // runs under strace: their difference is the exchanges' own.
        for (int count : {200, 1200}) {
            benchmark::RegisterBenchmark(
                ("strace/" + std::string(command.name) + "/" + std::to_string(count)).c_str(),
                [&command](auto &state) { ExchangesOnly(state, &command); })
                ->Iterations(count);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
