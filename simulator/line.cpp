#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tq735sim {

namespace {

// A host that takes no byte for this long is not reading any more.
constexpr int kWriteStallMs = 1000;

[[noreturn]] void Fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeRaw(int fd, const std::string &name, bool set_speed)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        Fail("cannot read the line settings of " + name);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (set_speed && (cfsetispeed(&tio, B38400) != 0 || cfsetospeed(&tio, B38400) != 0))
        Fail("cannot set 38400 baud on " + name);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        Fail("cannot set the line settings of " + name);
}

bool IsSymlinkTo(const std::string &link, const std::string &target)
{
    char buffer[4096];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    return length >= 0 && static_cast<size_t>(length) < sizeof buffer &&
           target.compare(0, std::string::npos, buffer, static_cast<size_t>(length)) == 0;
}

// symlink() never replaces a file, so nothing but an old link is removed
// even when something else appears at the path in between.
void MakeLink(const std::string &link, const std::string &target)
{
    struct stat info {};
    if (lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            errno = EEXIST;
            Fail("refusing to replace " + link + ", which is not a symbolic link");
        }
        if (unlink(link.c_str()) != 0)
            Fail("cannot remove the old link " + link);
    }
    if (symlink(target.c_str(), link.c_str()) != 0)
        Fail("cannot make the link " + link);
}

bool WaitWritable(int fd)
{
    pollfd pfd{fd, POLLOUT, 0};
    int ready;
    do
        ready = poll(&pfd, 1, kWriteStallMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (pfd.revents & POLLOUT);
}

// Sleeps until shortly before the time, then watches the clock: waking from
// a sleep can take longer than a byte's time on a busy machine.
void WaitPrecisely(SteadyTime due)
{
    constexpr std::chrono::microseconds kWatchedStretch{100};
    std::this_thread::sleep_until(due - kWatchedStretch);
    while (std::chrono::steady_clock::now() < due) {
    }
}

} // namespace

Line::Line(int fd, std::string path)
    : fd_(fd),
      path_(std::move(path))
{
}

Line::Line(Line &&other) noexcept
    : fd_(other.fd_),
      own_slave_fd_(other.own_slave_fd_),
      path_(std::move(other.path_)),
      link_path_(std::move(other.link_path_))
{
    other.fd_ = -1;
    other.own_slave_fd_ = -1;
    other.link_path_.clear();
}

Line::~Line()
{
    // Only our own link goes; someone may have put another in its place.
    if (!link_path_.empty() && IsSymlinkTo(link_path_, path_))
        unlink(link_path_.c_str());
    if (own_slave_fd_ >= 0)
        close(own_slave_fd_);
    if (fd_ >= 0)
        close(fd_);
}

Line Line::OpenPty(const std::string &link_path)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        Fail("cannot open a pseudo-terminal");
    char name[256];
    Line line(master, {});
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        Fail("cannot unlock the pseudo-terminal");
    line.path_ = name;
    line.own_slave_fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.own_slave_fd_ < 0)
        Fail("cannot open " + line.path_);
    // Raw, so that no byte (CR, XON, ...) is translated, held back or echoed.
    MakeRaw(line.own_slave_fd_, line.path_, false);
    if (fcntl(master, F_SETFL, O_NONBLOCK) != 0)
        Fail("cannot make the pseudo-terminal non-blocking");
    if (!link_path.empty()) {
        MakeLink(link_path, line.path_);
        line.link_path_ = link_path;
    }
    return line;
}

Line Line::OpenSerial(const std::string &device)
{
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + device);
    Line line(fd, device);
    if (ioctl(fd, TIOCEXCL) != 0)
        Fail("cannot take " + device + " for ourselves");
    MakeRaw(fd, device, true);
    tcflush(fd, TCIOFLUSH);
    return line;
}

ssize_t Line::Read(uint8_t *buffer, size_t size)
{
    // A raw line without VMIN reads 0 bytes when nothing is there; a port
    // that has gone shows as a hang-up in poll() or as EIO here.
    const ssize_t count = read(fd_, buffer, size);
    if (count >= 0)
        return count;
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

bool Line::WriteAll(const uint8_t *bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd_, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            if (!WaitWritable(fd_))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool Line::Write(const std::vector<uint8_t> &bytes, const LineTiming &timing, SteadyTime start)
{
    start = std::max(start, sent_until_);
    const auto deliveries = DeliverySchedule(bytes.size(), timing);
    size_t sent = 0;
    for (const Delivery &delivery : deliveries) {
        const SteadyTime due = start + delivery.at;
        // The host waits for the last part: it alone is timed closely.
        if (&delivery == &deliveries.back())
            WaitPrecisely(due);
        else
            std::this_thread::sleep_until(due);
        if (!WriteAll(bytes.data() + sent, delivery.end - sent))
            return false;
        sent = delivery.end;
        sent_until_ = due;
    }
    return true;
}

} // namespace tq735sim
