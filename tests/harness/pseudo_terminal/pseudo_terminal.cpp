/*
 * Gives a test the master side of a fresh pseudo-terminal and a second descriptor on the slave,
 * the observer, which the constructor opens before anything else opens the port. Send and Receive
 * move bytes through the master. SlaveAttributes, Exclusive, AdmitEveryone and WaitingOnSlave
 * inspect or change the slave through the observer. Each failing system call throws
 * std::runtime_error named after that call. PortsInEnvironment sets D2XX_PORTS for its lifetime,
 * and UsbConverterCount uses it to ask the driver for a count with an empty port list.
 */
#include "pseudo_terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ftd2xx.h"

namespace {

void Require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal. grantpt and
    // unlockpt must succeed before the slave can be opened.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    Require(master_ >= 0, "posix_openpt");
    Require(::grantpt(master_) == 0 && ::unlockpt(master_) == 0, "grantpt/unlockpt");
    const char *name = ::ptsname(master_);
    Require(name != nullptr, "ptsname");
    slave_path_ = name;
    observer_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Require(observer_ >= 0, "open slave");
}

PseudoTerminal::~PseudoTerminal()
{
    CloseMaster();
    ::close(observer_);
}

void PseudoTerminal::Send(const std::string &bytes)
{
    // Loops until every byte is written, retrying after a signal interruption and throwing on any
    // other failure.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::write(master_, bytes.data() + done, bytes.size() - done);
        Require(sent > 0 || errno == EINTR, "write master");
        if (sent > 0)
            done += static_cast<size_t>(sent);
    }
}

std::string PseudoTerminal::Receive(size_t size, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole call, so several short reads together still wait no longer
    // than timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string bytes;
    while (bytes.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{master_, POLLIN, 0};
        // Stops early on time-out or poll failure, so the result can be shorter than size.
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[256];
        // Never asks for more than is still missing; for example, it reads at most 10 bytes when
        // size is 10, despite the 256-byte chunk.
        const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, size - bytes.size()));
        // A read error, such as one after the slave side is gone, also ends the wait.
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

termios PseudoTerminal::SlaveAttributes() const
{
    termios attributes{};
    Require(::tcgetattr(observer_, &attributes) == 0, "tcgetattr");
    return attributes;
}

bool PseudoTerminal::Exclusive() const
{
    int set = 0;
    Require(::ioctl(observer_, TIOCGEXCL, &set) == 0, "TIOCGEXCL");
    return set != 0;
}

void PseudoTerminal::AdmitEveryone()
{
    Require(::fchmod(observer_, 0666) == 0, "fchmod slave");
}

size_t PseudoTerminal::WaitingOnSlave() const
{
    int count = 0;
    // FIONREAD on the slave counts the bytes sent from the master that nobody has read yet.
    Require(::ioctl(observer_, FIONREAD, &count) == 0, "FIONREAD");
    return static_cast<size_t>(count);
}

void PseudoTerminal::CloseMaster()
{
    // Marks the master closed so that a second call, or the destructor, does not close it again.
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

// Paths are joined by colons, so {"/dev/pts/3", "/dev/pts/4"} becomes "/dev/pts/3:/dev/pts/4"; an
// empty vector sets an empty value.
PortsInEnvironment::PortsInEnvironment(const std::vector<std::string> &paths)
{
    if (const char *value = ::getenv("D2XX_PORTS"))
        previous_ = value;
    std::string list;
    for (const auto &path : paths)
        list += (list.empty() ? "" : ":") + path;
    ::setenv("D2XX_PORTS", list.c_str(), 1);
}

PortsInEnvironment::~PortsInEnvironment()
{
    // Restores the value seen at construction, or removes the variable if there was none.
    if (previous_)
        ::setenv("D2XX_PORTS", previous_->c_str(), 1);
    else
        ::unsetenv("D2XX_PORTS");
}

uint32_t UsbConverterCount()
{
    // D2XX_PORTS is an empty list only while the driver counts; none restores the old value when
    // it goes out of scope on return.
    const PortsInEnvironment none({});
    uint32_t count = 0;
    Require(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) == FT_OK, "FT_ListDevices");
    return count;
}
