#include "event_log.h"

#include <fcntl.h>
#include <unistd.h>

namespace ft232r {

EventLog::~EventLog()
{
    if (fd_ >= 0)
        close(fd_);
}

void EventLog::Open(const std::string &path)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (path == path_)
        return;
    if (fd_ >= 0)
        close(fd_);
    path_ = path;
    fd_ = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

void EventLog::Record(const std::string &serial, const std::string &event)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0)
        return;
    const std::string line = serial + ' ' + event + '\n';
    // A record is for the test's eyes only; a short write loses it and no more.
    [[maybe_unused]] const ssize_t written = write(fd_, line.data(), line.size());
}

} // namespace ft232r
