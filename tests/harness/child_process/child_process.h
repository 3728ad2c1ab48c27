// A program run by a test: its standard output through a pipe, its
// standard error into a file, and D2XX_PORTS set for it alone.
#ifndef TQ735_TESTS_HARNESS_CHILD_PROCESS_H
#define TQ735_TESTS_HARNESS_CHILD_PROCESS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "temporary_files.h"

namespace tq735test {

using std::chrono::milliseconds;

class ChildProcess {
public:
    // Starts argv[0]; d2xx_ports replaces D2XX_PORTS in its environment
    // (none: the variable is left out).
    ChildProcess(const std::vector<std::string> &argv,
                 const std::optional<std::string> &d2xx_ports);
    // Kills a child that is still running and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return pid_ > 0; }

    // The next line of standard output without its newline; none when the
    // output ends or the time runs out first.
    std::optional<std::string> ReadLine(milliseconds timeout);
    // Everything still to come on standard output, until it is closed.
    std::string ReadToEnd(milliseconds timeout);
    // Closes our end of its standard output, as a reader that goes away.
    void CloseOutput();

    void Signal(int signal_number);
    // The exit status; 128 + the signal when a signal ended it; -1 when it
    // was still running after the timeout (the destructor kills it then).
    int Wait(milliseconds timeout);

    std::string StandardError() const;

private:
    // Reads what is there within the timeout; false at the end of the output.
    bool Fill(milliseconds timeout);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string out_buffer_;
    std::string err_path_;
    std::optional<int> status_;
};

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end, within a generous time limit.
RunResult Run(const std::vector<std::string> &argv, const std::optional<std::string> &d2xx_ports);

// Whether the build's programs run under an emulator (a cross build): a
// shell that a test starts cannot start them then.
bool ProgramsRunUnderEmulator();

} // namespace tq735test

#endif
