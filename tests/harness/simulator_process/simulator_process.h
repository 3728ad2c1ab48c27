// tq735-sim run by a test: a simulated board on a pseudo-terminal of its
// own, serving until it is stopped.
#ifndef TQ735_TESTS_HARNESS_SIMULATOR_PROCESS_H
#define TQ735_TESTS_HARNESS_SIMULATOR_PROCESS_H

#include <csignal>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "temporary_files.h"

namespace tq735test {

class SimulatorProcess {
public:
    // Starts tq735-sim with these options and waits for the path it serves.
    // It writes its counts to a file of its own when it stops.
    explicit SimulatorProcess(const std::vector<std::string> &options = {});
    // Stops a simulator that still runs with SIGTERM and waits for it.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // The path a host opens, from the first line of output; empty when the
    // simulator ended without serving.
    const std::string &Pty() const { return pty_; }

    // Sends the signal and waits: the exit status as ChildProcess::Wait
    // gives it (0 after a clean stop on SIGTERM or SIGINT). The link to its
    // pty (--link) goes with it.
    int Stop(int signal_number = SIGTERM);
    // Waits for an exit of its own.
    int Wait();

    // The counts it wrote on its way out: requests, replies, corrupt,
    // other_address and faults by kind; null when it wrote none.
    nlohmann::json Stats() const;
    std::string StandardError() const { return process_.StandardError(); }

private:
    ScratchDir dir_;
    std::string link_;
    ChildProcess process_;
    std::string pty_;
};

} // namespace tq735test

#endif
