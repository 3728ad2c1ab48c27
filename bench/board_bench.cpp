// The board's exchanges through the device library and libftd2xx against
// tq735-sim, each beside the floor client's in the same run: on a paced
// 38400 baud line (round trips), through a converter with a latency timer,
// on an instant line (processor time and heap use per command), and
// opening past silent foreign devices. The library and the floor client
// take turns, each on a simulator of its own, so that both meet the same
// load of the machine. bench/run turns the counters into the table of
// bench/README.md.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
using Commands = std::vector<const BoardCommand *>;
using tq735test::SimulatorProcess;

const Options kPaced = {"--baud-pace"};
const Options kInstant = {};
// Frozen temperatures: every reply keeps its length, and so its wire time.
const Options kFrozen = {"--time-scale", "0"};

// Between two commands of a spaced run, untimed: longer than the quiet spell
// that the library waits for before it sends the same command again right
// after a reply, so that spaced figures hold the exchange alone.
constexpr std::chrono::milliseconds kSpacing{6};

void Pause()
{
    std::this_thread::sleep_for(kSpacing);
}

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
    if (!board->Pty().empty())
        return board;
    state.SkipWithError("tq735-sim did not start");
    return nullptr;
}

// The library opens the boards at these paths, in this order, while it lives.
class LibraryBoard {
public:
    explicit LibraryBoard(const std::string &ports) { setenv("D2XX_PORTS", ports.c_str(), 1); }
    ~LibraryBoard() { TQ735_CloseDevice(); }
    bool Open() { return TQ735_OpenDevice(); }
};

// Wall-clock times in milliseconds, kept without allocating.
class Times {
public:
    Times() { ms_.reserve(kMaxIterations); }

    // Runs `step` and keeps how long it took; its result.
    bool Take(const std::function<bool()> &step)
    {
        const auto start = Clock::now();
        const bool ok = step();
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        last_ = took.count();
        if (ms_.size() < kMaxIterations)
            ms_.push_back(last_);
        return ok;
    }

    double Last() const { return last_; }

    // Median and minimum, under the name's counters.
    void Report(benchmark::State &state, const std::string &name)
    {
        if (ms_.empty())
            return;
        std::sort(ms_.begin(), ms_.end());
        const size_t middle = ms_.size() / 2;
        state.counters[name + "median_ms"] =
            ms_.size() % 2 ? ms_[middle] : (ms_[middle - 1] + ms_[middle]) / 2;
        state.counters[name + "min_ms"] = ms_.front();
    }

private:
    std::vector<double> ms_;
    double last_ = 0;
};

// One side of a benchmark: a timed step and untimed work after it.
struct Side {
    std::function<bool()> step;
    std::function<void()> after = Pause;
};

// Times the library's step and the floor client's in turns.
void InTurns(benchmark::State &state, const Side &library, const Side &floor)
{
    Times library_times, floor_times;
    for (auto _ : state) {
        const bool ok = library_times.Take(library.step);
        library.after();
        const bool floor_ok = floor_times.Take(floor.step);
        floor.after();
        state.SetIterationTime((library_times.Last() + floor_times.Last()) / 1e3);
        if (!ok || !floor_ok)
            return state.SkipWithError(ok ? "a floor exchange failed"
                                          : "a library exchange failed");
    }
    library_times.Report(state, "library_");
    floor_times.Report(state, "floor_");
}

// Runs `body` with a simulated board that the library has open and the
// floor client on another.
void WithBothOpen(benchmark::State &state, const Options &options,
                  const std::function<void(FloorClient &)> &body)
{
    const auto library_board = StartBoard(state, options);
    const auto floor_board = library_board ? StartBoard(state, options) : nullptr;
    if (!floor_board)
        return;
    LibraryBoard library(library_board->Pty());
    if (!library.Open())
        return state.SkipWithError("the library did not open the board");
    FloorClient client(floor_board->Pty());
    if (!client.Ok())
        return state.SkipWithError("the floor client did not open the line");
    body(client);
}

// The commands one after another; wire_bytes counts both frames of each as
// they went over the line.
void Exchanges(benchmark::State &state, const Commands &commands, const Options &options)
{
    std::vector<std::vector<uint8_t>> requests;
    for (const BoardCommand *command : commands)
        requests.push_back(RequestFrame(*command));
    WithBothOpen(state, options, [&](FloorClient &client) {
        size_t wire_bytes = 0;
        const Side library{[&] {
            return std::all_of(commands.begin(), commands.end(), [](const BoardCommand *command) {
                return ThroughLibrary(*command);
            });
        }};
        const Side floor{[&] {
            wire_bytes = 0;
            for (const auto &request : requests) {
                const size_t reply = client.Exchange(request.data(), request.size());
                if (reply == 0)
                    return false;
                wire_bytes += request.size() + reply;
            }
            return true;
        }};
        InTurns(state, library, floor);
        state.counters["wire_bytes"] = static_cast<double>(wire_bytes);
    });
}

// TQ735_OpenDevice, and the least an open must do: open the tty, set the
// line and ask for the information text.
void Open(benchmark::State &state, const Options &options)
{
    const auto library_board = StartBoard(state, options);
    const auto floor_board = library_board ? StartBoard(state, options) : nullptr;
    if (!floor_board)
        return;
    LibraryBoard library(library_board->Pty());
    const auto request = RequestFrame(FindCommand("GetInfo"));
    std::optional<FloorClient> client;
    size_t reply = 0;
    const Side library_side{[&] { return library.Open(); }, [] { TQ735_CloseDevice(); }};
    const auto open_and_ask = [&] {
        client.emplace(floor_board->Pty());
        reply = client->Ok() ? client->Exchange(request.data(), request.size()) : 0;
        return reply > 0;
    };
    const Side floor_side{open_and_ask, [&] { client.reset(); }};
    InTurns(state, library_side, floor_side);
    state.counters["wire_bytes"] = static_cast<double>(request.size() + reply);
}

// The same commands back to back, with no pause between them: the library
// lets the line go quiet after each reply before it sends the next, so that
// a copy of one reply never answers the next request.
void BackToBack(benchmark::State &state, const Commands &commands)
{
    std::vector<std::vector<uint8_t>> requests;
    for (const BoardCommand *command : commands)
        requests.push_back(RequestFrame(*command));
    WithBothOpen(state, kPaced, [&](FloorClient &client) {
        const Side library{[&] {
            return std::all_of(commands.begin(), commands.end(), [](const BoardCommand *command) {
                return ThroughLibrary(*command);
            });
        }};
        const Side floor{[&] {
            return std::all_of(requests.begin(), requests.end(), [&](const auto &request) {
                return client.Exchange(request.data(), request.size()) > 0;
            });
        }};
        InTurns(state, library, floor);
    });
}

// One command sent again and again with no pause, each exchange timed on
// its own: what a polling loop that asks as fast as it can gets. The
// library and the floor client take turns by runs; the first exchange of a
// run follows the other side's run and is left untimed.
void EachBackToBack(benchmark::State &state, const BoardCommand &command)
{
    constexpr int kRun = 16;
    const auto request = RequestFrame(command);
    WithBothOpen(state, kPaced, [&](FloorClient &client) {
        Times library_times, floor_times;
        const auto run = [](Times &times, const std::function<bool()> &step) {
            bool ok = step();
            for (int i = 1; ok && i < kRun; ++i)
                ok = times.Take(step);
            return ok;
        };
        const std::function<bool()> library = [&] { return ThroughLibrary(command); };
        const std::function<bool()> floor = [&] {
            return client.Exchange(request.data(), request.size()) > 0;
        };
        for (auto _ : state) {
            const auto start = Clock::now();
            const bool ok = run(library_times, library) && run(floor_times, floor);
            const std::chrono::duration<double> took = Clock::now() - start;
            state.SetIterationTime(took.count());
            if (!ok)
                return state.SkipWithError("an exchange failed");
        }
        library_times.Report(state, "library_");
        floor_times.Report(state, "floor_");
    });
}

// A GetTemp that gets no reply, and the GetTemp after it: the library gives
// up on the first after its 200 ms byte time-out and sends the second once
// the first one's second has passed on a quiet line; the floor client waits
// the whole second for the first. Each turn takes a board of its own that
// answers the open and is silent once.
void AfterATimeOut(benchmark::State &state)
{
    const Options silent_once = {"--baud-pace", "--silent",      "1", "--faults-after",
                                 "1",           "--fault-limit", "1"};
    const BoardCommand &get_temp = FindCommand("GetTemp");
    const auto request = RequestFrame(get_temp);
    const auto get_info = RequestFrame(FindCommand("GetInfo"));
    std::unique_ptr<SimulatorProcess> library_board, floor_board;
    std::optional<LibraryBoard> library;
    std::optional<FloorClient> client;
    bool ready = true;
    const auto new_library_board = [&] {
        library.reset();
        library_board = StartBoard(state, silent_once);
        ready = library_board != nullptr;
        if (ready) {
            library.emplace(library_board->Pty());
            ready = library->Open();
        }
    };
    const auto new_floor_board = [&] {
        client.reset();
        floor_board = StartBoard(state, silent_once);
        ready = ready && floor_board != nullptr;
        if (ready) {
            client.emplace(floor_board->Pty());
            ready = client->Ok() && client->Exchange(get_info.data(), get_info.size()) > 0;
        }
    };
    new_library_board();
    new_floor_board();
    if (!ready)
        return state.SkipWithError("a board did not open");
    const Side library_side{
        [&] { return ready && !ThroughLibrary(get_temp) && ThroughLibrary(get_temp); },
        new_library_board};
    const Side floor_side{[&] {
                              return ready &&
                                     client->Exchange(request.data(), request.size()) == 0 &&
                                     client->Exchange(request.data(), request.size()) > 0;
                          },
                          new_floor_board};
    InTurns(state, library_side, floor_side);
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
        ports += (ports.empty() ? "" : ":") + boards.back()->Pty();
    }
    LibraryBoard library(ports);
    Times times;
    for (auto _ : state) {
        const bool ok = times.Take([&] { return library.Open(); });
        TQ735_CloseDevice();
        state.SetIterationTime(times.Last() / 1e3);
        if (!ok)
            return state.SkipWithError("the library did not open the board");
    }
    times.Report(state, "");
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
// of their own, through the library and by the floor client in turns of a
// few exchanges; and the library's heap allocations per exchange.
void InstantCosts(benchmark::State &state, const BoardCommand *command)
{
    constexpr int kTurn = 32;
    const auto request = RequestFrame(*command);
    WithBothOpen(state, kInstant, [&](FloorClient &client) {
        double library = 0, floor = 0;
        uint64_t allocations = 0;
        bool ok = true;
        // Spaced exchanges, each measured alone, so that the pause between
        // them costs neither side.
        const auto measured = [](const std::function<bool()> &exchange, double &spent) {
            Pause();
            const double start = ProcessorSeconds();
            const bool done = exchange();
            spent += ProcessorSeconds() - start;
            return done;
        };
        for (auto _ : state) {
            for (int i = 0; i < kTurn; ++i) {
                StartCountingAllocations();
                ok = measured([&] { return ThroughLibrary(*command); }, library) && ok;
                allocations += StopCountingAllocations();
            }
            for (int i = 0; i < kTurn; ++i)
                ok = measured([&] { return client.Exchange(request.data(), request.size()) > 0; },
                              floor) &&
                     ok;
        }
        if (!ok)
            return state.SkipWithError("an exchange failed");
        const double exchanges = static_cast<double>(state.iterations()) * kTurn;
        state.counters["library_cpu_us"] = library * 1e6 / exchanges;
        state.counters["floor_cpu_us"] = floor * 1e6 / exchanges;
        state.counters["allocations"] = static_cast<double>(allocations) / exchanges;
    });
}

// Exchanges through the library and nothing else, for strace to count.
void ExchangesOnly(benchmark::State &state, const BoardCommand *command)
{
    const auto board = StartBoard(state, kInstant);
    if (!board)
        return;
    LibraryBoard library(board->Pty());
    if (!library.Open())
        return state.SkipWithError("the library did not open the board");
    // Spaced, as the other instant-line figures are; bench/run leaves the
    // pauses' own calls out of the count.
    for (auto _ : state) {
        Pause();
        if (!ThroughLibrary(*command))
            return state.SkipWithError("an exchange failed");
    }
}

void RegisterTimed(const std::string &name, const std::function<void(benchmark::State &)> &run)
{
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

void RegisterAll()
{
    Commands window;
    for (const char *name : {"GetTemp", "GetFan", "GetAlarm", "GetOuts"})
        window.push_back(&FindCommand(name));
    const Commands get_temp{&FindCommand("GetTemp")};

    for (const BoardCommand &command : BoardCommands()) {
        const Commands one{&command};
        RegisterTimed(std::string("paced/") + command.name,
                      [one](auto &state) { Exchanges(state, one, kPaced); });
    }
    RegisterTimed("paced/OpenDevice", [](auto &state) { Open(state, kPaced); });
    RegisterTimed("paced/WindowRead", [window](auto &state) { Exchanges(state, window, kPaced); });

    for (const char *name : {"SetAlarm", "SetOuts", "GetTemp"}) {
        const Commands twice{&FindCommand(name), &FindCommand(name)};
        RegisterTimed(std::string("back_to_back/") + name,
                      [twice](auto &state) { BackToBack(state, twice); });
    }
    RegisterTimed("each_back_to_back/GetTemp",
                  [](auto &state) { EachBackToBack(state, FindCommand("GetTemp")); });
    benchmark::RegisterBenchmark("after_time_out/GetTemp", AfterATimeOut)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

    for (const char *latency : {"2", "16"}) {
        const Options options = {"--baud-pace", "--converter-latency", latency};
        RegisterTimed(std::string("converter_latency/") + latency,
                      [=](auto &state) { Exchanges(state, get_temp, options); });
    }

    for (int foreign : {0, 1, 3}) {
        const std::string name = "open_past_silent/" + std::to_string(foreign);
        benchmark::RegisterBenchmark(
            name.c_str(), [foreign](auto &state) { OpenPastSilentDevices(state, foreign); })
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
