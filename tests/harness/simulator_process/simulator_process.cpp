#include "simulator_process.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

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

// The path given with --link, or none.
std::string LinkOption(const std::vector<std::string> &options)
{
    const auto link = std::find(options.begin(), options.end(), "--link");
    return link != options.end() && link + 1 != options.end() ? *(link + 1) : std::string();
}

// A simulator killed outright leaves its link pointing at a pty number
// that the next pty made on this machine may take: a poller of the link,
// in this test or another, would then open someone else's board.
void RemoveLinkTo(const std::string &link, const std::string &pty)
{
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length > 0 && std::string(target, size_t(length)) == pty)
        unlink(link.c_str());
}

} // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string> &options)
    : link_(LinkOption(options)),
      process_(Command(dir_.Path("stats.json"), options), std::nullopt)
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
    const int status = Wait();
    if (!link_.empty())
        RemoveLinkTo(link_, pty_);
    return status;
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
