// Who serves a --link path: the simulator that holds the lock file beside it.
#ifndef TQ735_SIM_LINK_LOCK_H
#define TQ735_SIM_LINK_LOCK_H

#include <string>

namespace tq735sim {

// A pty number is reused as soon as its simulator dies, so where a link
// leads says nothing about whether its simulator lives; a lock held for the
// simulator's lifetime does, and the kernel drops it even on SIGKILL.
class LinkLock {
public:
    // Takes PATH.lock for the link at PATH; an empty path takes nothing.
    // Throws std::runtime_error when another simulator holds it.
    explicit LinkLock(const std::string &link);
    LinkLock(const LinkLock &) = delete;
    LinkLock &operator=(const LinkLock &) = delete;
    ~LinkLock();

    static std::string PathFor(const std::string &link) { return link + ".lock"; }

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace tq735sim

#endif
