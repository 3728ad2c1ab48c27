// One open device as the D2XX front sees it, whatever carries the bytes.
// Closing is destruction.
#ifndef D2XX_PORT_H
#define D2XX_PORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "deadline.h"
#include "ftd2xx.h"
#include "line_format.h"

namespace d2xx {

// How a read or write ended and how many bytes it moved before that.
struct Transfer {
    FT_STATUS status;
    size_t count;
};

class Port {
public:
    virtual ~Port() = default;

    // Reads until `size` bytes came or the deadline passed (FT_OK with
    // fewer bytes); a vanished device gives FT_IO_ERROR at once.
    virtual Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) = 0;
    // Moves up to `size` bytes that the port already holds to `buffer`,
    // without a wait or a call to the system; the count moved.
    virtual size_t TakeReceived(uint8_t * /*buffer*/, size_t /*size*/) { return 0; }
    // Writes until all `size` bytes went out or the deadline passed.
    virtual Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) = 0;

    virtual FT_STATUS SetBaudRate(uint32_t baud) = 0;
    virtual FT_STATUS SetLineFormat(const LineFormat &format) = 0;
    virtual FT_STATUS Purge(bool receive, bool transmit) = 0;
    // `ms` is 1 to 255.
    virtual FT_STATUS SetLatencyTimer(uint8_t ms) = 0;

protected:
    Port() = default;
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;
};

// A port that opened, or why it did not, in words a user reads ("does
// not exist", "connection refused").
struct OpenedPort {
    std::unique_ptr<Port> port;
    std::string problem; // empty when `port` is set
};

} // namespace d2xx

#endif
