#include "port_check.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tq735 {

namespace {

std::string OpenProblem(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "does not exist";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EBUSY:
        return "busy (held by another process)";
    default:
        return std::strerror(error);
    }
}

} // namespace

std::string PortProblem(const std::string &path)
{
    // Non-blocking, so that neither a FIFO nor a modem line holds us here.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenProblem(errno);
    std::string problem = "opened, but no TQ-735 answered";
    if (!::isatty(fd))
        problem = "not a terminal";
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        problem = errno == EWOULDBLOCK ? "busy (held by another process)" : std::strerror(errno);
    ::close(fd); // also lets go of the lock
    return problem;
}

} // namespace tq735
