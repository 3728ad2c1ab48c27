/*
 * Emulates one FT232R, with a per-chip mutex over the claim, the kernel-driver flag, the far side,
 * the receive queue and the latency, and each state change logged under the chip's serial. Open
 * makes the FarSide on the first open only, and later handles reuse it. Claim and Release pass the
 * interface between handles, known only by their address. Control sends vendor writes to Write and
 * Reset and answers the modem-status read. BulkOut passes bytes straight to the far side, while
 * BulkIn gathers them in received_ and packs them into packets paced by the latency timer.
 */
#include "chip.h"

#include <algorithm>
#include <cstdio>

#include <libusb.h>

#include "sio_requests.h"

namespace ft232r {

namespace {

// The FT232R's receive buffer, toward the host.
constexpr size_t kReceiveBuffer = 256;
// Each bulk-in packet starts with the two modem-status bytes, which leaves 62 for data.
constexpr size_t kPacketData = kPacketSize - 2;
// CTS and DSR up; the transmitter empty.
constexpr uint8_t kModemStatus[2] = {0x31, 0x60};

constexpr uint8_t kVendorOut =
    LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
constexpr uint8_t kVendorIn =
    LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_IN;

// The chip's request codes.
enum Request : uint8_t {
    kReset = 0x00,
    kSetBaudRate = 0x03,
    kSetData = 0x04,
    kPollModemStatus = 0x05,
    kSetLatencyTimer = 0x09,
};

// The reset request's values, named from the host's side as FT_Purge names
// them: the chip's buffer toward the host is the host's receive queue.
enum ResetValue : uint16_t { kResetChip = 0, kPurgeTransmit = 1, kPurgeReceive = 2 };

std::string Hex(const uint8_t *bytes, size_t size)
{
    std::string text;
    char digits[4];
    for (size_t i = 0; i < size; ++i) {
        // digits holds a space, two hex digits and the terminator; only bytes after the first get
        // the space, so {0x40, 0x01} prints as "40 01".
        std::snprintf(digits, sizeof digits, i ? " %02x" : "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

} // namespace

Chip::Chip(ConverterSetup setup, uint8_t address, EventLog &log)
    : setup_(std::move(setup)),
      address_(address),
      log_(log)
{
}

std::optional<std::string> Chip::String(uint8_t index) const
{
    switch (index) {
    case kManufacturerString:
        return std::string("FTDI");
    case kProductString:
        return setup_.description;
    case kSerialString:
        return setup_.serial;
    default:
        return std::nullopt;
    }
}

int Chip::Open()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A second open keeps the far side it has, so bytes queued from the line survive a reopen.
    if (!far_side_)
        far_side_ = std::make_unique<FarSide>(setup_.far_side);
    Record("open");
    return 0;
}

// The system lets go of a claim left at close, but the kernel driver comes
// back only through a release with auto-detach on.
void Chip::Close(const void *owner)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_by_ == owner)
        claimed_by_ = nullptr;
    Record("close");
}

int Chip::Claim(const void *owner, bool auto_detach)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A second claim from the holding handle succeeds without another event.
    if (claimed_by_ == owner)
        return 0;
    // Another handle's claim always refuses; an attached kernel driver refuses only a handle that
    // did not ask for auto-detach.
    if (claimed_by_ || (driver_attached_ && !auto_detach))
        return LIBUSB_ERROR_BUSY;
    if (driver_attached_) {
        driver_attached_ = false;
        Record("detach-kernel-driver");
    }
    claimed_by_ = owner;
    Record("claim");
    return 0;
}

int Chip::Release(const void *owner, bool auto_detach)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_by_ != owner)
        return LIBUSB_ERROR_NOT_FOUND;
    claimed_by_ = nullptr;
    Record("release");
    // Only a release with auto-detach brings the kernel driver back; without it the driver stays
    // detached for the next claim.
    if (auto_detach && !driver_attached_) {
        driver_attached_ = true;
        Record("attach-kernel-driver");
    }
    return 0;
}

int Chip::DetachKernelDriver()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!driver_attached_)
        return LIBUSB_ERROR_NOT_FOUND;
    driver_attached_ = false;
    Record("detach-kernel-driver");
    return 0;
}

int Chip::Control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                  uint8_t *data, uint16_t length)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (request_type == kVendorOut)
        return Write(request, value, index);
    // The one read the chip answers: a caller asking for fewer than two bytes gets that many, and
    // one with a null buffer falls to the unknown case.
    if (request_type == kVendorIn && request == kPollModemStatus && data) {
        const uint16_t count = std::min<uint16_t>(length, sizeof kModemStatus);
        std::copy_n(kModemStatus, count, data);
        Record("modem-status");
        return count;
    }
    Record("unknown-request " + Hex(&request_type, 1) + ' ' + Hex(&request, 1));
    return LIBUSB_ERROR_PIPE;
}

int Chip::Write(uint8_t request, uint16_t value, uint16_t index)
{
    switch (request) {
    case kReset:
        return Reset(value);
    case kSetBaudRate:
        Record("baud " + std::to_string(BaudFromDivisor(value, index)));
        return 0;
    case kSetData: {
        // An unknown parity or stop-bit code breaks out to the refused-request record below.
        const auto format = LineFormatText(value);
        if (!format)
            break;
        Record("line " + *format);
        return 0;
    }
    case kSetLatencyTimer:
        // A latency of 0 or above 255 is refused.
        if (value < 1 || value > 255)
            break;
        latency_ms_ = static_cast<uint8_t>(value);
        Record("latency " + std::to_string(value));
        return 0;
    default:
        Record("unknown-request " + Hex(&request, 1));
        return LIBUSB_ERROR_PIPE;
    }
    Record("refused-request " + Hex(&request, 1) + " value " + std::to_string(value));
    return LIBUSB_ERROR_PIPE;
}

int Chip::Reset(uint16_t value)
{
    switch (value) {
    case kResetChip:
        DropReceived();
        Record("reset");
        return 0;
    // Resetting the chip and purging the host's receive queue both empty what waits toward the
    // host, including bytes still unread on the line.
    case kPurgeReceive:
        DropReceived();
        Record("purge rx");
        return 0;
    case kPurgeTransmit:
        // Bytes leave for the line as soon as they come; none wait here.
        Record("purge tx");
        return 0;
    default:
        Record("refused-request reset value " + std::to_string(value));
        return LIBUSB_ERROR_PIPE;
    }
}

void Chip::Receive()
{
    uint8_t bytes[kReceiveBuffer];
    // Asking only for the room left keeps received_ at 256 bytes or fewer; a full buffer asks for
    // 0 bytes, which reads nothing.
    const size_t got = far_side_->Receive(bytes, kReceiveBuffer - received_.size());
    received_.insert(received_.end(), bytes, bytes + got);
}

void Chip::DropReceived()
{
    uint8_t bytes[kReceiveBuffer];
    // Reads the line dry, so nothing the board sent before the purge reaches the host afterwards.
    while (far_side_ && far_side_->Receive(bytes, sizeof bytes) > 0) {
    }
    received_.clear();
}

Chip::Clock::duration Chip::Latency() const
{
    // A pinned latency wins over the host's: pinned 2 with a host-set 16 gives 2 ms.
    return std::chrono::milliseconds(setup_.pinned_latency_ms.value_or(latency_ms_));
}

int Chip::BulkOut(const void *owner, const uint8_t *data, int length, int *transferred)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_by_ != owner)
        return LIBUSB_ERROR_BUSY;
    const size_t size = static_cast<size_t>(std::max(length, 0));
    far_side_->Send(data, size);
    Record("write " + Hex(data, size));
    if (transferred)
        *transferred = static_cast<int>(size);
    return 0;
}

int Chip::BulkIn(const void *owner, uint8_t *data, int length, int *transferred,
                 unsigned timeout_ms, const std::function<bool()> &plugged)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_by_ != owner)
        return LIBUSB_ERROR_BUSY;
    // A timeout of 0 means no limit: the transfer waits until it has a packet or the chip is
    // unplugged.
    const auto give_up = timeout_ms
                             ? std::optional(Clock::now() + std::chrono::milliseconds(timeout_ms))
                             : std::nullopt;
    size_t done = 0, delivered = 0;
    const size_t room = static_cast<size_t>(std::max(length, 0));
    int result = 0;
    for (;;) {
        // Asked on each pass, so an unplug during a wait ends the transfer with NO_DEVICE, keeping
        // what was copied in transferred.
        if (!plugged()) {
            result = LIBUSB_ERROR_NO_DEVICE;
            break;
        }
        Receive();
        const auto now = Clock::now();
        const auto flush_at = last_packet_ + Latency();
        // A packet goes out when 62 bytes wait or the latency has run since the last one;
        // last_packet_ starts at the clock's epoch, so the first read sends at once, as a two-byte
        // status-only packet if nothing has come.
        if (received_.size() >= kPacketData || now >= flush_at) {
            const size_t payload = std::min(received_.size(), kPacketData);
            // A first packet that does not fit fails with OVERFLOW; after one or more packets the
            // transfer ends with what it has. E.g. length 10 with 20 bytes waiting: 22 does not
            // fit, so OVERFLOW with 0 transferred.
            if (room - done < payload + 2) {
                if (done == 0)
                    result = LIBUSB_ERROR_OVERFLOW;
                break;
            }
            std::copy_n(kModemStatus, 2, data + done);
            std::copy_n(received_.begin(), payload, data + done + 2);
            received_.erase(received_.begin(), received_.begin() + static_cast<long>(payload));
            done += payload + 2;
            delivered += payload;
            last_packet_ = now;
            // Trace at latency 16 with 100 bytes waiting and length 128: the first packet carries
            // 62 and fills 64 bytes, so the loop goes on; last_packet_ is now, so the other 38
            // wait up to 16 ms and a 40-byte short packet ends the transfer at 104.
            if (payload + 2 < kPacketSize || done == room)
                break;
            continue;
        }
        if (give_up && now >= *give_up) {
            result = LIBUSB_ERROR_TIMEOUT;
            break;
        }
        // Sleeps until bytes arrive, the flush time or the timeout, whichever comes first, then
        // looks again.
        far_side_->WaitUntil(give_up ? std::min(flush_at, *give_up) : flush_at);
    }
    if (delivered)
        Record("read " + std::to_string(delivered));
    if (transferred)
        *transferred = static_cast<int>(done);
    return result;
}

} // namespace ft232r
