/*
 * Starts a test's program with posix_spawn. Its standard output goes into a pipe read through an
 * internal buffer, and its standard error goes into a temporary file. Its environment is copied
 * from this process, with D2XX_PORTS replaced or dropped. ReadLine and ReadToEnd both draw on
 * Fill, which polls the pipe and reads it at most once per call. Wait reaps the child and keeps
 * its status, after which Signal and the destructor leave it alone. Run combines these to run a
 * program to its end, and a cross build starts the build's programs through the emulator.
 */
#include "child_process.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tq735test {

namespace {

// Bounds both reading a Run program's output and waiting for its exit.
constexpr milliseconds kRunLimit{20000};

std::vector<std::string> Environment(const std::optional<std::string> &d2xx_ports)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        // 11 is the length of "D2XX_PORTS="; every other entry is copied, and a given value is
        // appended as "D2XX_PORTS=" followed by it.
        if (std::strncmp(*entry, "D2XX_PORTS=", 11) != 0)
            environment.emplace_back(*entry);
    }
    if (d2xx_ports)
        environment.push_back("D2XX_PORTS=" + *d2xx_ports);
    return environment;
}

// A cross build's tests run under an emulator, which starts no program of
// the target by itself: the build's own programs, also those started
// through /usr/bin/env NAME=VALUE..., are started through it.
std::vector<std::string> Launched(const std::vector<std::string> &argv)
{
#ifdef TQ735_CHILD_EMULATOR
    const std::string programs = TQ735_BUILD_PROGRAMS_DIR "/";
    size_t program = 0;
    // Skips "/usr/bin/env" and the NAME=VALUE words after it to find the program itself.
    if (!argv.empty() && argv.front() == "/usr/bin/env")
        for (program = 1; program < argv.size() && argv[program].find('=') != std::string::npos;)
            ++program;
    // Only programs under the build's programs directory are wrapped. The '|'-separated emulator
    // words go between env's assignments and the program, so {"/usr/bin/env", "A=1", dir + "/p",
    // "x"} with emulator "emu|-x" becomes {"/usr/bin/env", "A=1", "emu", "-x", dir + "/p", "x"}.
    if (program < argv.size() && argv[program].rfind(programs, 0) == 0) {
        std::vector<std::string> launched(argv.begin(), argv.begin() + long(program));
        std::istringstream emulator(TQ735_CHILD_EMULATOR);
        for (std::string word; std::getline(emulator, word, '|');)
            launched.push_back(word);
        launched.insert(launched.end(), argv.begin() + long(program), argv.end());
        return launched;
    }
#endif
    return argv;
}

// The pointers point into the strings' own buffers, so they are valid only while `texts` lives
// unchanged; a null pointer ends the array as exec requires.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv,
                           const std::optional<std::string> &d2xx_ports)
    : err_path_(TemporaryFile())
{
    int out_pipe[2];
    // Without a temporary file or a pipe, pid_ and out_fd_ stay -1, so Started() is false and
    // reads end at once.
    if (err_path_.empty() || pipe2(out_pipe, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 gives the child's standard output the pipe's write end. O_CLOEXEC keeps the pipe's
    // original descriptors out of the program after exec.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    // The error file is truncated, so StandardError shows only this child's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_TRUNC,
                                     0600);

    std::vector<std::string> arguments = Launched(argv);
    std::vector<std::string> environment = Environment(d2xx_ports);
    std::vector<char *> argument_pointers = Pointers(arguments);
    std::vector<char *> environment_pointers = Pointers(environment);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    if (posix_spawn(&pid, argument_pointers[0], &actions, nullptr, argument_pointers.data(),
                    environment_pointers.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets reads see end of file once the child's copies are
    // closed.
    close(out_pipe[1]);
    // The read end is kept even when spawning failed; with no writer left, Fill then sees end of
    // file at once.
    out_fd_ = out_pipe[0];
}

ChildProcess::~ChildProcess()
{
    // Only a child whose status Wait has not collected is killed and reaped, so it leaves no
    // zombie.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (!err_path_.empty())
        unlink(err_path_.c_str());
}

bool ChildProcess::Fill(milliseconds timeout)
{
    if (out_fd_ < 0)
        return false;
    pollfd ready{out_fd_, POLLIN, 0};
    // Returns true on timeout, EINTR or appended data, and false only at end of file, on a read
    // error or with no pipe.
    const int polled = poll(&ready, 1, int(timeout.count()));
    if (polled < 0)
        return errno == EINTR;
    if (polled == 0)
        return true;
    char chunk[4096];
    const ssize_t got = read(out_fd_, chunk, sizeof chunk);
    if (got <= 0)
        return got < 0 && errno == EINTR;
    out_buffer_.append(chunk, size_t(got));
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A line already buffered is returned without waiting. Text after the last newline stays
        // buffered at end of file, where ReadToEnd can take it.
        const size_t newline = out_buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = out_buffer_.substr(0, newline);
            out_buffer_.erase(0, newline + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(left))
            return std::nullopt;
    }
}

std::string ChildProcess::ReadToEnd(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(left))
            break;
    }
    std::string rest;
    // Hands over the whole buffer, lines already buffered included, and leaves it empty.
    rest.swap(out_buffer_);
    return rest;
}

void ChildProcess::CloseOutput()
{
    if (out_fd_ >= 0)
        close(out_fd_);
    // Later reads return nothing; a child that still writes to its output then gets EPIPE or
    // SIGPIPE.
    out_fd_ = -1;
}

void ChildProcess::Signal(int signal_number)
{
    if (pid_ > 0 && !status_)
        kill(pid_, signal_number);
}

int ChildProcess::Wait(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !status_) {
        int status = 0;
        // Polls without blocking every 5 ms. A child killed by SIGKILL (9) yields 137, and later
        // calls return the stored status at once.
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return -1; // the destructor kills it
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    return status_.value_or(-1);
}

std::string ChildProcess::StandardError() const
{
    std::ifstream file(err_path_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

RunResult Run(const std::vector<std::string> &argv, const std::optional<std::string> &d2xx_ports)
{
    ChildProcess child(argv, d2xx_ports);
    RunResult result;
    // A program that did not start gives exit code -1 and empty texts.
    if (!child.Started())
        return result;
    // Output is drained before Wait, so a child that fills the pipe is not left blocked; each step
    // gets up to kRunLimit.
    result.out = child.ReadToEnd(kRunLimit);
    result.exit_code = child.Wait(kRunLimit);
    result.err = child.StandardError();
    return result;
}

bool ProgramsRunUnderEmulator()
{
#ifdef TQ735_CHILD_EMULATOR
    return true;
#else
    return false;
#endif
}

} // namespace tq735test
