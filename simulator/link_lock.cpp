#include "link_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tq735sim {

namespace {

bool SameFile(int fd, const std::string &path)
{
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

LinkLock::LinkLock(const std::string &link)
{
    if (link.empty())
        return;
    const std::string path = PathFor(link);
    // A simulator that stops removes its lock file; one that opened the old
    // file just before then holds a lock nobody else can see, so it tries again.
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot make the lock file " + path + ": " +
                                     std::strerror(errno));
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                throw std::runtime_error(
                    "--link " + link +
                    " belongs to another simulator that still serves (it holds " + path + ")");
            throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
        }
        if (SameFile(fd, path)) {
            fd_ = fd;
            path_ = path;
            return;
        }
        close(fd);
    }
}

LinkLock::~LinkLock()
{
    if (fd_ < 0)
        return;
    unlink(path_.c_str());
    close(fd_);
}

} // namespace tq735sim
