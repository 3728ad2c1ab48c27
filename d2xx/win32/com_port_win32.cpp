#include "com_port_win32.h"

#include <algorithm>
#include <string>
#include <windows.h>

#include "receive_queue.h"

namespace d2xx {

namespace {

// The longest single wait handed to the driver; a longer read waits again.
constexpr DWORD kLongestWait = 60000;

DWORD WaitFor(std::optional<uint64_t> left_ms)
{
    if (!left_ms)
        return kLongestWait;
    return static_cast<DWORD>(std::clamp<uint64_t>(*left_ms, 1, kLongestWait));
}

class ComPort final : public Port {
public:
    explicit ComPort(HANDLE handle)
        : handle_(handle)
    {
    }
    ~ComPort() override { ::CloseHandle(handle_); }

    bool SetUp();

    Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS SetBaudRate(uint32_t baud) override;
    FT_STATUS SetLineFormat(const LineFormat &format) override;
    FT_STATUS Purge(bool receive, bool transmit) override;
    FT_STATUS SetLatencyTimer(uint8_t ms) override;

private:
    template <class Change> bool ChangeState(Change change);

    HANDLE handle_;
    ReceiveQueue received_;
};

template <class Change> bool ComPort::ChangeState(Change change)
{
    DCB state{};
    state.DCBlength = sizeof state;
    return ::GetCommState(handle_, &state) && change(state) && ::SetCommState(handle_, &state);
}

// Raw bytes at 38400 8N1 and no flow control of any kind; the modem lines
// stay up as a Linux tty raises them on open.
bool ComPort::SetUp()
{
    return ChangeState([](DCB &state) {
        state.BaudRate = 38400;
        state.ByteSize = 8;
        state.Parity = NOPARITY;
        state.StopBits = ONESTOPBIT;
        state.fBinary = TRUE;
        state.fParity = FALSE;
        state.fOutxCtsFlow = FALSE;
        state.fOutxDsrFlow = FALSE;
        state.fDsrSensitivity = FALSE;
        state.fDtrControl = DTR_CONTROL_ENABLE;
        state.fRtsControl = RTS_CONTROL_ENABLE;
        state.fOutX = FALSE;
        state.fInX = FALSE;
        state.fErrorChar = FALSE;
        state.fNull = FALSE;
        state.fAbortOnError = FALSE;
        return true;
    });
}

// Served from the queue; the line is read only once the queue is empty.
// Each ReadFile waits for the first byte at most until the deadline and
// then returns at once with all that is waiting.
Transfer ComPort::Read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = received_.Take(buffer, size);
    while (done < size) {
        if (deadline.Expired())
            return {FT_OK, done};
        COMMTIMEOUTS waits{};
        waits.ReadIntervalTimeout = MAXDWORD;
        waits.ReadTotalTimeoutMultiplier = MAXDWORD;
        waits.ReadTotalTimeoutConstant = WaitFor(deadline.RemainingMs());
        DWORD got = 0;
        if (!::SetCommTimeouts(handle_, &waits) ||
            !::ReadFile(handle_, received_.RefillSpace(), ReceiveQueue::kCapacity, &got, nullptr))
            return {FT_IO_ERROR, done}; // the port vanished
        received_.Refilled(got);
        done += received_.Take(buffer + done, size - done);
    }
    return {FT_OK, done};
}

Transfer ComPort::Write(const uint8_t *buffer, size_t size, const Deadline &deadline)
{
    if (size == 0)
        return {FT_OK, 0};
    // A total write time-out of 0 waits until every byte went out.
    const auto left = deadline.RemainingMs();
    COMMTIMEOUTS waits{};
    waits.ReadIntervalTimeout = MAXDWORD;
    waits.WriteTotalTimeoutConstant = left ? WaitFor(left) : 0;
    DWORD sent = 0;
    if (size > MAXDWORD || !::SetCommTimeouts(handle_, &waits) ||
        !::WriteFile(handle_, buffer, static_cast<DWORD>(size), &sent, nullptr))
        return {FT_IO_ERROR, sent};
    return {FT_OK, sent};
}

FT_STATUS ComPort::SetBaudRate(uint32_t baud)
{
    if (baud == 0)
        return FT_INVALID_BAUD_RATE;
    if (ChangeState([&](DCB &state) {
            state.BaudRate = baud;
            return true;
        }))
        return FT_OK;
    return ::GetLastError() == ERROR_INVALID_PARAMETER ? FT_INVALID_BAUD_RATE : FT_IO_ERROR;
}

FT_STATUS ComPort::SetLineFormat(const LineFormat &format)
{
    const bool ok = ChangeState([&](DCB &state) {
        state.ByteSize = static_cast<BYTE>(format.data_bits);
        state.StopBits = format.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        switch (format.parity) {
        case Parity::kNone:
            state.Parity = NOPARITY;
            break;
        case Parity::kOdd:
            state.Parity = ODDPARITY;
            break;
        case Parity::kEven:
            state.Parity = EVENPARITY;
            break;
        case Parity::kMark:
            state.Parity = MARKPARITY;
            break;
        case Parity::kSpace:
            state.Parity = SPACEPARITY;
            break;
        }
        state.fParity = format.parity != Parity::kNone;
        return true;
    });
    return ok ? FT_OK : FT_IO_ERROR;
}

FT_STATUS ComPort::Purge(bool receive, bool transmit)
{
    if (receive)
        received_.Clear();
    const DWORD queues = (receive ? PURGE_RXCLEAR : 0) | (transmit ? PURGE_TXCLEAR : 0);
    if (queues == 0)
        return FT_OK;
    return ::PurgeComm(handle_, queues) ? FT_OK : FT_IO_ERROR;
}

// A COM port driver keeps its latency timer, if it has one, in its own
// settings in the registry: there is nothing to set through the port.
FT_STATUS ComPort::SetLatencyTimer(uint8_t)
{
    return FT_OK;
}

// Why CreateFile gave no port, in the words a Linux tty's reasons use. A
// COM port held by another program answers "access denied".
std::string OpenFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "does not exist";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "busy (held by another process)";
    default:
        return "cannot be opened (Windows error " + std::to_string(error) + ")";
    }
}

} // namespace

std::optional<std::wstring> ComDevicePath(const std::string &name)
{
    constexpr size_t kPrefix = 3;
    constexpr size_t kMaxDigits = 3;
    if (name.size() <= kPrefix || name.size() > kPrefix + kMaxDigits)
        return std::nullopt;
    const bool com = std::equal(name.begin(), name.begin() + kPrefix, "COM",
                                [](char c, char upper) { return (c & ~0x20) == upper; });
    const std::string number = name.substr(kPrefix);
    const bool digits_only =
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!com || !digits_only || number[0] == '0' || std::stoi(number) > 255)
        return std::nullopt;
    return L"\\\\.\\COM" + std::wstring(number.begin(), number.end());
}

OpenedPort OpenComPort(const std::string &name)
{
    const auto path = ComDevicePath(name);
    if (!path)
        return {nullptr, "not a COM port name (COM1 to COM255)"};
    // No sharing: the port is this process's alone while it is open.
    const HANDLE handle = ::CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {nullptr, OpenFailure(::GetLastError())};
    auto port = std::make_unique<ComPort>(handle);
    if (!port->SetUp())
        return {nullptr, "not a serial port (its line cannot be set)"};
    return {std::move(port), {}};
}

} // namespace d2xx
