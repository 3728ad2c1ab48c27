/*
 * Runs the simulator as a child process that writes its statistics to stats.json in the object's
 * own directory. The constructor keeps the first line the simulator prints in pty_, or an empty
 * string if none comes within five seconds. The destructor signals the process and waits for it
 * through Stop. Stats reads the file back and gives JSON null when the file is absent or does not
 * parse.
 */
#include "simulator_process.h"

#include <fstream>

namespace tq735test {

namespace {

constexpr milliseconds kStartLimit{5000};
constexpr milliseconds kStopLimit{5000};

std::vector<std::string> Command(const std::string &stats_path,
                                 const std::vector<std::string> &options)
{
    std::vector<std::string> command{TQ735_SIM_PATH, "--stats", stats_path};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

} // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string> &options)
    : process_(Command(dir_.Path("stats.json"), options), std::nullopt)
{
    pty_ = process_.ReadLine(kStartLimit).value_or("");
}

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

int SimulatorProcess::Stop(int signal_number)
{
    process_.Signal(signal_number);
    return Wait();
}

int SimulatorProcess::Wait()
{
    return process_.Wait(kStopLimit);
}

nlohmann::json SimulatorProcess::Stats() const
{
    std::ifstream file(dir_.Path("stats.json"));
    if (!file)
        return nullptr;
    nlohmann::json stats = nlohmann::json::parse(file, nullptr, false);
    return stats.is_discarded() ? nullptr : stats;
}

} // namespace tq735test
