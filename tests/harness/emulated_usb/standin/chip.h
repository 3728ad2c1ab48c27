// One emulated FT232R as it sits on the bus: its kernel driver, its interface
// claim, its vendor requests and its two bulk endpoints, with the serial line
// behind it.
#ifndef TQ735_TESTS_HARNESS_CHIP_H
#define TQ735_TESTS_HARNESS_CHIP_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bus_setup.h"
#include "event_log.h"
#include "far_side.h"

namespace ft232r {

inline constexpr uint16_t kVendorId = 0x0403;
inline constexpr uint16_t kProductId = 0x6001;
inline constexpr uint16_t kDeviceRelease = 0x0600; // what tells an FT232R from its kin
inline constexpr uint8_t kEndpointIn = 0x81;
inline constexpr uint8_t kEndpointOut = 0x02;
inline constexpr uint16_t kPacketSize = 64;

// The string descriptors' indices.
enum StringIndex : uint8_t { kManufacturerString = 1, kProductString = 2, kSerialString = 3 };

class Chip {
public:
    Chip(ConverterSetup setup, uint8_t address, EventLog &log);

    const std::string &Serial() const { return setup_.serial; }
    uint8_t Address() const { return address_; }
    // The text of a string descriptor; none for an index the chip lacks.
    std::optional<std::string> String(uint8_t index) const;

    // Pulled out of the bus: nothing works on it any more.
    void Unplug() { unplugged_ = true; }
    bool Unplugged() const { return unplugged_; }

    // Opening and closing take `owner` for the handle that holds the claim.
    // The calls return 0 or a libusb error code.
    int Open();
    void Close(const void *owner);
    int Claim(const void *owner, bool auto_detach);
    int Release(const void *owner, bool auto_detach);
    int DetachKernelDriver();

    // A vendor request: the bytes it returned for one that reads, 0 for one
    // that writes, LIBUSB_ERROR_PIPE for one the chip does not know.
    int Control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                uint8_t *data, uint16_t length);

    int BulkOut(const void *owner, const uint8_t *data, int length, int *transferred);
    // 64-byte packets, each the two modem-status bytes and up to 62 bytes of
    // data; fewer than 62 are held until the latency timer runs out since the
    // last packet, and a short packet ends the transfer. `plugged` is asked
    // while the transfer waits.
    int BulkIn(const void *owner, uint8_t *data, int length, int *transferred, unsigned timeout_ms,
               const std::function<bool()> &plugged);

private:
    using Clock = std::chrono::steady_clock;

    void Record(const std::string &event) { log_.Record(setup_.serial, event); }
    int Reset(uint16_t value);
    int Write(uint8_t request, uint16_t value, uint16_t index);
    // Takes in what the line has sent, as far as the receive buffer holds it.
    void Receive();
    // Drops what the line has sent so far.
    void DropReceived();
    Clock::duration Latency() const;

    const ConverterSetup setup_;
    const uint8_t address_;
    EventLog &log_;
    std::atomic<bool> unplugged_{false};

    std::mutex mutex_;
    bool driver_attached_ = true;
    const void *claimed_by_ = nullptr;
    std::unique_ptr<FarSide> far_side_;
    std::deque<uint8_t> received_;
    uint8_t latency_ms_ = 16;
    Clock::time_point last_packet_{};
};

} // namespace ft232r

#endif
