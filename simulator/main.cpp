// tq735-sim: a TQ-735 board emulated behind a pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "link_lock.h"
#include "options.h"
#include "server.h"

using namespace tq735sim;

namespace {

int StopWriteFd = -1;

void OnStopSignal(int)
{
    const int saved = errno;
    if (write(StopWriteFd, "x", 1) < 0) {
        // The pipe is full: a stop is already pending.
    }
    errno = saved;
}

// The self-pipe turns readable on SIGINT or SIGTERM; the poll loop watches it.
int InstallStopSignals()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the stop pipe");
    StopWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader of our standard output that goes away must not end us.
    signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

nlohmann::json StatsJson(const ServerStats &stats, const FaultInjector &faults)
{
    nlohmann::json struck;
    for (int kind = 0; kind < kFaultKinds; ++kind)
        struck[kFaultNames[kind]] = faults.Counts()[kind];
    return {
        {"requests", stats.requests}, {"replies", stats.replies},
        {"corrupt", stats.corrupt},   {"other_address", stats.other_address},
        {"faults", struck},
    };
}

// Made at start, so that a path that cannot be written fails before serving.
std::ofstream OpenStats(const std::string &path)
{
    std::ofstream out;
    if (path.empty())
        return out;
    out.open(path, std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write the statistics to " + path + ": " +
                                 std::strerror(errno));
    return out;
}

bool WriteStats(std::ofstream &out, const std::string &path, const nlohmann::json &stats)
{
    errno = 0;
    out << stats.dump(2) << '\n';
    out.close();
    if (!out) {
        std::cerr << "tq735-sim: cannot write the statistics to " << path << ": "
                  << (errno != 0 ? std::strerror(errno) : "the write failed") << '\n';
        return false;
    }
    return true;
}

int Simulate(const Options &options)
{
    const LinkLock link_lock(options.link);
    std::ofstream stats = OpenStats(options.stats);
    const int stop_fd = InstallStopSignals();
    // A byte takes 260 us on the line; the default 50 us of timer slack
    // would make each paced byte that much later than its time.
    prctl(PR_SET_TIMERSLACK, 1UL);
    Line line = options.port.empty() ? Line::OpenPty(options.link) : Line::OpenSerial(options.port);
    std::cout << line.Path() << std::endl;

    Board board(options.info, options.ambient);
    FaultInjector faults(options.faults);
    Server server(line, board, faults, options.server, stop_fd);
    const bool stopped = server.Run();

    const bool stats_written = options.stats.empty() ||
                               WriteStats(stats, options.stats, StatsJson(server.Stats(), faults));
    return stopped && stats_written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const ParsedOptions parsed = ParseOptions(argc, argv);
    if (!parsed.options)
        return parsed.exit_status;
    try {
        return Simulate(*parsed.options);
    } catch (const std::exception &error) {
        std::cerr << "tq735-sim: " << error.what() << '\n';
        return 1;
    }
}
