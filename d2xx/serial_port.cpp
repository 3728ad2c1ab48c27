#include "serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "descriptor_wait.h"
#include "receive_queue.h"

namespace d2xx {

std::optional<speed_t> TermiosSpeed(uint32_t baud)
{
    struct BaudRate {
        uint32_t baud;
        speed_t speed;
    };
    static constexpr BaudRate kBaudRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto &rate : kBaudRates) {
        if (rate.baud == baud)
            return rate.speed;
    }
    return std::nullopt;
}

void ApplyLineFormat(termios &attributes, const LineFormat &format)
{
    attributes.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    attributes.c_cflag |= format.data_bits == 7 ? CS7 : CS8;
    if (format.stop_bits == 2)
        attributes.c_cflag |= CSTOPB;
    switch (format.parity) {
    case Parity::kNone:
        break;
    case Parity::kOdd:
        attributes.c_cflag |= PARENB | PARODD;
        break;
    case Parity::kEven:
        attributes.c_cflag |= PARENB;
        break;
    // Stick parity: PARODD picks a parity bit always 1, without it always 0.
    case Parity::kMark:
        attributes.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::kSpace:
        attributes.c_cflag |= PARENB | CMSPAR;
        break;
    }
}

namespace {

// The value a latency timer attribute holds, when it can be read.
std::optional<unsigned> ReadLatencyTimer(const std::string &attribute)
{
    FILE *file = std::fopen(attribute.c_str(), "re");
    if (!file)
        return std::nullopt;
    unsigned value = 0;
    const bool ok = std::fscanf(file, "%u", &value) == 1;
    std::fclose(file);
    return ok ? std::optional<unsigned>(value) : std::nullopt;
}

constexpr const char kBusy[] = "busy (held by another process)";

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
        return kBusy;
    default:
        return std::strerror(error);
    }
}

// Refusals that say this user may not change the attribute, as opposed to
// a device that failed.
bool LacksTheRight(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

class SerialPort final : public Port {
public:
    explicit SerialPort(std::string path)
        : path_(std::move(path))
    {
    }
    ~SerialPort() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Empty when the port opened, or why it did not.
    std::string Open();

    Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    size_t TakeReceived(uint8_t *buffer, size_t size) override
    {
        return received_.Take(buffer, size);
    }
    Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS SetBaudRate(uint32_t baud) override;
    FT_STATUS SetLineFormat(const LineFormat &format) override;
    FT_STATUS Purge(bool receive, bool transmit) override;
    FT_STATUS SetLatencyTimer(uint8_t ms) override;

private:
    Wait WaitFor(short events, const Deadline &deadline) const;
    template <class Change> bool ChangeAttributes(Change change);

    std::string path_;
    int fd_ = -1;
    ReceiveQueue received_;
};

std::string SerialPort::Open()
{
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return OpenProblem(errno);
    if (!::isatty(fd_))
        return "not a terminal";
    // The lock keeps out every other holder, root or not, and dies with
    // its holder however that ends. TIOCEXCL would not: it stays on a tty
    // that someone else keeps open (a simulator, a modem manager) after a
    // holder killed outright, and refuses every later user but root.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? kBusy : std::strerror(errno);
    // Raw bytes, no flow control, reads that never wait in the kernel:
    // time-outs are ours, with poll().
    const bool raw = ChangeAttributes([](termios &attributes) {
        ::cfmakeraw(&attributes);
        attributes.c_cflag |= CLOCAL | CREAD;
        attributes.c_cflag &= ~CRTSCTS;
        attributes.c_cc[VMIN] = 0;
        attributes.c_cc[VTIME] = 0;
        return true;
    });
    return raw ? "" : std::strerror(errno);
}

template <class Change> bool SerialPort::ChangeAttributes(Change change)
{
    termios attributes{};
    return ::tcgetattr(fd_, &attributes) == 0 && change(attributes) &&
           ::tcsetattr(fd_, TCSANOW, &attributes) == 0;
}

// Waits until `events` may proceed. A hung-up line (the other end of a
// pseudo-terminal closed, a converter unplugged) reports itself ready, so
// that the following read or write meets the error.
Wait SerialPort::WaitFor(short events, const Deadline &deadline) const
{
    return WaitForDescriptor(fd_, events, 0, deadline);
}

// Served from the queue; the line is waited for and read only once the
// queue is empty, and then one read takes all that is waiting.
Transfer SerialPort::Read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = received_.Take(buffer, size);
    while (done < size) {
        switch (WaitFor(POLLIN, deadline)) {
        case Wait::kReady:
            break;
        case Wait::kTimedOut:
            return {FT_OK, done};
        case Wait::kFailed:
            return {FT_IO_ERROR, done};
        }
        const ssize_t got = ::read(fd_, received_.RefillSpace(), ReceiveQueue::kCapacity);
        if (got > 0) {
            received_.Refilled(static_cast<size_t>(got));
            done += received_.Take(buffer + done, size - done);
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Nothing to read although poll() said so: end of file on a
            // hung-up line.
            return {FT_IO_ERROR, done};
        }
    }
    return {FT_OK, done};
}

Transfer SerialPort::Write(const uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::write(fd_, buffer + done, size - done);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN)
            return {FT_IO_ERROR, done};
        // The output queue is full: wait until it takes more.
        switch (WaitFor(POLLOUT, deadline)) {
        case Wait::kReady:
            break;
        case Wait::kTimedOut:
            return {FT_OK, done};
        case Wait::kFailed:
            return {FT_IO_ERROR, done};
        }
    }
    return {FT_OK, done};
}

FT_STATUS SerialPort::SetBaudRate(uint32_t baud)
{
    const auto speed = TermiosSpeed(baud);
    if (!speed)
        return FT_INVALID_BAUD_RATE;
    const bool ok = ChangeAttributes([&](termios &attributes) {
        return ::cfsetispeed(&attributes, *speed) == 0 && ::cfsetospeed(&attributes, *speed) == 0;
    });
    return ok ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::SetLineFormat(const LineFormat &format)
{
    const bool ok = ChangeAttributes([&](termios &attributes) {
        ApplyLineFormat(attributes, format);
        return true;
    });
    return ok ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::Purge(bool receive, bool transmit)
{
    if (receive)
        received_.Clear();
    if (!receive && !transmit)
        return FT_OK;
    const int queues = receive && transmit ? TCIOFLUSH : receive ? TCIFLUSH : TCOFLUSH;
    return ::tcflush(fd_, queues) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::SetLatencyTimer(uint8_t ms)
{
    const auto attribute = LatencyTimerPath(path_);
    if (!attribute)
        return FT_OK; // a pseudo-terminal or a UART: no timer to set
    return SetLatencyTimerAt(*attribute, ms);
}

} // namespace

OpenedPort OpenSerialPort(const std::string &path)
{
    // The canonical name decides whether the port has a latency timer.
    std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(path.c_str(), nullptr),
                                                          &std::free);
    if (!canonical)
        return {nullptr, OpenProblem(errno)};
    auto port = std::make_unique<SerialPort>(canonical.get());
    std::string problem = port->Open();
    if (!problem.empty())
        return {nullptr, std::move(problem)};
    return {std::move(port), ""};
}

FT_STATUS SetLatencyTimerAt(const std::string &attribute, uint8_t ms)
{
    if (::access(attribute.c_str(), F_OK) != 0) {
        // A ttyUSB of another make has no latency timer.
        return errno == ENOENT || LacksTheRight(errno) ? FT_OK : FT_IO_ERROR;
    }
    // Where a udev rule already set the timer there is nothing to write.
    if (ReadLatencyTimer(attribute) == ms)
        return FT_OK;
    FILE *file = std::fopen(attribute.c_str(), "we");
    if (!file) {
        // Without the udev rule a user in dialout may not write sysfs. The
        // port still works; its replies only wait out the converter's own
        // timer, 16 ms by default.
        return LacksTheRight(errno) ? FT_OK : FT_IO_ERROR;
    }
    const bool written = std::fprintf(file, "%u\n", static_cast<unsigned>(ms)) > 0;
    const bool closed = std::fclose(file) == 0; // sysfs reports a refused value here
    return written && closed ? FT_OK : FT_IO_ERROR;
}

std::optional<std::string> LatencyTimerPath(const std::string &device_path)
{
    static const std::string prefix = "/dev/ttyUSB";
    constexpr size_t kMaxDigits = 6;
    if (device_path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string number = device_path.substr(prefix.size());
    const bool digits_only =
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number.empty() || number.size() > kMaxDigits || !digits_only)
        return std::nullopt;
    return "/sys/bus/usb-serial/devices/ttyUSB" + number + "/latency_timer";
}

} // namespace d2xx
