/*
 * Starts the simulator as a child process and gives a test the host's side of its line. SimProcess
 * forks and execs the binary with standard output on a pipe, keeps the first line it prints, and
 * later signals and reaps the child within a five-second bound. HostPort wraps one descriptor for
 * a tty or pty, writes whole requests and gathers reply bytes against deadlines through ReadSome.
 * ScratchDir makes a private temporary directory and removes it with its contents when destroyed.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "wire_frames.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bounds the wait for the first line in the constructor and the wait for an exit in Wait.
constexpr auto kProcessTimeout = std::chrono::seconds(5);

// Remaining time as a poll timeout, clamped at zero: a deadline already passed gives 0, so poll
// returns at once instead of receiving a negative value, which poll takes as an infinite wait.
int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads what is there, waiting until the deadline for the first byte.
bool ReadSome(int fd, Bytes &into, Clock::time_point deadline)
{
    pollfd pfd{fd, POLLIN, 0};
    // Fails on timeout or error, and also when poll reports only an event other than POLLIN, such
    // as a hang-up.
    if (poll(&pfd, 1, MillisecondsUntil(deadline)) <= 0 || !(pfd.revents & POLLIN))
        return false;
    uint8_t buffer[1024];
    // One read of at most 1024 bytes; more may be left for the next call.
    const ssize_t count = read(fd, buffer, sizeof buffer);
    // Zero means end of file, for example once the child has exited and the pipe's write end is
    // closed.
    if (count <= 0)
        return false;
    into.insert(into.end(), buffer, buffer + count);
    return true;
}

} // namespace

SimProcess::SimProcess(const std::vector<std::string> &args)
{
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; the child's dup2 copy on
    // standard output does not carry the flag and so survives execv.
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> all = {TQ735_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into the strings of all, which must stay alive and unchanged until execv.
    for (std::string &arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the parent's atexit handlers and buffers
        // copied by fork.
        _exit(127);
    }
    // The parent closes its copy of the write end, so a read sees end of file once the child
    // exits.
    close(out[1]);
    stdout_fd_ = out[0];

    const auto deadline = Clock::now() + kProcessTimeout;
    Bytes line;
    // Gathers bytes until a newline arrives, the child closes its output, or five seconds pass;
    // any bytes after the first newline are dropped with line.
    while (std::find(line.begin(), line.end(), '\n') == line.end() &&
           ReadSome(stdout_fd_, line, deadline)) {
    }
    const auto end = std::find(line.begin(), line.end(), '\n');
    if (end != line.end())
        first_line_.assign(line.begin(), end);
}

SimProcess::~SimProcess()
{
    // A child not yet reaped by Wait is killed and reaped here so that none outlives the test.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_fd_ >= 0)
        close(stdout_fd_);
}

int SimProcess::Stop(int signal)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    return Wait();
}

int SimProcess::Wait()
{
    if (pid_ <= 0)
        return -1;
    const auto deadline = Clock::now() + kProcessTimeout;
    int status = 0;
    // Polls every 5 ms instead of blocking, so a child that ignores the signal cannot hang the
    // test.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        // On timeout pid_ stays set, so the destructor still kills and reaps the child.
        if (Clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Marks the child as reaped, so later Stop, Wait and the destructor do nothing.
    pid_ = -1;
    // A child ended by a signal gives -1, like a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HostPort::HostPort(const std::string &path)
    : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
}

HostPort::~HostPort()
{
    if (fd_ >= 0)
        close(fd_);
}

void HostPort::Send(const Bytes &bytes)
{
    size_t done = 0;
    // Loops over partial writes, and any write that returns zero or less throws.
    while (done < bytes.size()) {
        const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            throw std::runtime_error("the host could not write to the line");
        done += static_cast<size_t>(written);
    }
}

Bytes HostPort::ReadFrames(size_t count, int timeout_ms, Bytes bytes)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The bytes passed in are kept and returned with the new ones; reading stops at the first
    // ReadSome that fails, whether by timeout or by end of input.
    while (!HasEndedFrames(bytes, count) && ReadSome(fd_, bytes, deadline)) {
    }
    return bytes;
}

Bytes HostPort::ReadAvailable(int timeout_ms)
{
    Bytes bytes;
    // A single read, so a reply longer than one read's worth or split by the sender comes back in
    // part.
    ReadSome(fd_, bytes, Clock::now() + std::chrono::milliseconds(timeout_ms));
    return bytes;
}

Bytes HostPort::ReadFor(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    Bytes bytes;
    // Keeps reading until the deadline even after quiet spells, so everything arriving within the
    // window is collected.
    while (Clock::now() < deadline)
        ReadSome(fd_, bytes, deadline);
    return bytes;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tq735-sim-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory with owner-only permissions.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}
