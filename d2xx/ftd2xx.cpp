// The ten D2XX entry points: check the arguments, find the device behind
// the handle, hand the work to its port. Nothing thrown leaves here.
#include "ftd2xx.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "device_list.h"
#include "guarded_call.h"
#include "line_format.h"
#include "open_devices.h"

using d2xx::Deadline;
using d2xx::Guarded;
using d2xx::Port;
using d2xx::ProcessOpenDevices;
using d2xx::Timeouts;

namespace {

// Runs `operation` on the port behind `handle`, with the handle's time-outs.
template <class Operation> FT_STATUS WithDevice(FT_HANDLE handle, Operation operation) noexcept
{
    // Guarded turns anything thrown by the lookup or the operation into a status; the operation
    // gets the Port and the handle's Timeouts, which FT_SetTimeouts assigns through and FT_Read
    // and FT_Write turn into deadlines.
    return Guarded([&] { return ProcessOpenDevices().Use(handle, operation); });
}

// D2XX_TRACE=1: every call with its arguments, the bytes it moved and its
// status, one line each on stderr, for a report from the field. Read once,
// when the library loads, so that a call pays nothing for it when it is off.
bool TraceSetting()
{
#ifdef _WIN32
    const char *setting = std::getenv("D2XX_TRACE"); // no set-user-ID programs there
#else
    // secure_getenv gives null in a set-user-ID or set-group-ID process, so tracing stays off
    // there.
    const char *setting = ::secure_getenv("D2XX_TRACE");
#endif
    // Only the exact text "1" turns tracing on; "true", "01" or an empty value leave it off.
    return setting && std::strcmp(setting, "1") == 0;
}

// A namespace-scope constant, so the environment is read during the library's static
// initialization rather than on each call.
const bool kTracing = TraceSetting();

const char *StatusName(FT_STATUS status)
{
    static const char *const names[] = {
        "FT_OK",       "FT_INVALID_HANDLE",         "FT_DEVICE_NOT_FOUND",  "FT_DEVICE_NOT_OPENED",
        "FT_IO_ERROR", "FT_INSUFFICIENT_RESOURCES", "FT_INVALID_PARAMETER", "FT_INVALID_BAUD_RATE"};
    // A status beyond the table, such as 8, prints as "unknown status" rather than reading past
    // the array.
    return status < sizeof names / sizeof names[0] ? names[status] : "unknown status";
}

// "d2xx: CALL(ARGUMENTS) = STATUS NAME[: BYTES]"
FT_STATUS Trace(FT_STATUS status, const uint8_t *bytes, size_t count, const char *format, ...)
{
    // Text longer than 159 characters is cut short by vsnprintf, which still ends it with a
    // terminating zero.
    char call[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(call, sizeof call, format, arguments);
    va_end(arguments);
    // The colon and the hex bytes appear only when there are bytes: two bytes read end the line
    // with ": 41 0a".
    std::fprintf(stderr, "d2xx: %s = %u %s%s", call, unsigned(status), StatusName(status),
                 bytes && count ? ":" : "");
    for (size_t i = 0; bytes && i < count; ++i)
        std::fprintf(stderr, " %02x", bytes[i]);
    std::fputc('\n', stderr);
    return status;
}

template <class... Arguments>
inline FT_STATUS Traced(FT_STATUS status, const uint8_t *bytes, size_t count, const char *format,
                        Arguments... arguments)
{
    // With tracing off the status passes straight through and nothing is formatted or written.
    return kTracing ? Trace(status, bytes, count, format, arguments...) : status;
}

} // namespace

extern "C" {

FT_STATUS FT_CALL FT_ListDevices(void *arg1, void * /*arg2*/, uint32_t flags)
{
    const FT_STATUS status = Guarded([&]() -> FT_STATUS {
        // Only the count query is served; any other flag, or a null arg1, is rejected and arg1
        // stays untouched.
        if (flags != FT_LIST_NUMBER_ONLY || !arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<uint32_t *>(arg1) = d2xx::CountDevices();
        return FT_OK;
    });
    // arg1 is read back only on FT_OK, since on failure it may be null.
    return Traced(status, nullptr, 0, "FT_ListDevices(flags 0x%08x, count %u)", unsigned(flags),
                  status == FT_OK ? unsigned(*static_cast<uint32_t *>(arg1)) : 0u);
}

FT_STATUS FT_CALL FT_Open(int index, FT_HANDLE *handle)
{
    const FT_STATUS status = Guarded([&]() -> FT_STATUS {
        if (!handle)
            return FT_INVALID_PARAMETER;
        // Checked before the cast, which would turn -1 into 4294967295, an index that would only
        // fail by not existing.
        if (index < 0)
            return FT_DEVICE_NOT_FOUND;
        std::unique_ptr<Port> port;
        const FT_STATUS status = d2xx::OpenListedDevice(static_cast<uint32_t>(index), port);
        // A failed open leaves the caller's handle as it was.
        if (status != FT_OK)
            return status;
        // A null handle is taken as no room for another device.
        const FT_HANDLE added = ProcessOpenDevices().Add(port);
        if (!added)
            return FT_INSUFFICIENT_RESOURCES; // `port` closes again here
        *handle = added;
        return FT_OK;
    });
    // *handle is read only on FT_OK, since a null pointer is rejected earlier and a failed open
    // leaves it unset.
    return Traced(status, nullptr, 0, "FT_Open(%d, handle %p)", index,
                  status == FT_OK ? *handle : nullptr);
}

FT_STATUS FT_CALL FT_Close(FT_HANDLE handle)
{
    const FT_STATUS status =
        Guarded([&] { return ProcessOpenDevices().Remove(handle) ? FT_OK : FT_INVALID_HANDLE; });
    return Traced(status, nullptr, 0, "FT_Close(%p)", handle);
}

FT_STATUS FT_CALL FT_Read(FT_HANDLE handle, void *buffer, uint32_t to_read, uint32_t *returned)
{
    const FT_STATUS status =
        WithDevice(handle, [&](Port &port, const Timeouts &timeouts) -> FT_STATUS {
            if (!buffer || !returned)
                return FT_INVALID_PARAMETER;
            // What the port holds already needs no deadline.
            auto *bytes = static_cast<uint8_t *>(buffer);
            // Bytes the port already holds are served first; when they cover the request no
            // deadline is built, and a to_read of 0 ends here with FT_OK.
            const size_t held = port.TakeReceived(bytes, to_read);
            if (held == to_read) {
                *returned = to_read;
                return FT_OK;
            }
            // Only the shortfall waits: for to_read 10 with 4 held, Read fills bytes + 4 with up
            // to 6 and *returned becomes 4 plus its count.
            const auto transfer =
                port.Read(bytes + held, to_read - held, Deadline::In(timeouts.read_ms));
            *returned = static_cast<uint32_t>(held + transfer.count);
            return transfer.status;
        });
    // Only bytes actually stored are traced; a null buffer or count pointer traces none.
    const uint32_t got = buffer && returned ? *returned : 0;
    return Traced(status, static_cast<const uint8_t *>(buffer), got, "FT_Read(%p, %u of %u)",
                  handle, unsigned(got), unsigned(to_read));
}

FT_STATUS FT_CALL FT_Write(FT_HANDLE handle, void *buffer, uint32_t to_write, uint32_t *written)
{
    const FT_STATUS status =
        WithDevice(handle, [&](Port &port, const Timeouts &timeouts) -> FT_STATUS {
            if (!buffer || !written)
                return FT_INVALID_PARAMETER;
            // The count goes to *written even with an error status, so a partial write is still
            // reported.
            const auto transfer = port.Write(static_cast<const uint8_t *>(buffer), to_write,
                                             Deadline::In(timeouts.write_ms));
            *written = static_cast<uint32_t>(transfer.count);
            return transfer.status;
        });
    const uint32_t sent = buffer && written ? *written : 0;
    return Traced(status, static_cast<const uint8_t *>(buffer), sent, "FT_Write(%p, %u of %u)",
                  handle, unsigned(sent), unsigned(to_write));
}

FT_STATUS FT_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baud)
{
    const FT_STATUS status =
        WithDevice(handle, [&](Port &port, const Timeouts &) { return port.SetBaudRate(baud); });
    return Traced(status, nullptr, 0, "FT_SetBaudRate(%p, %u)", handle, unsigned(baud));
}

FT_STATUS FT_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length,
                                            uint8_t stop_bits, uint8_t parity)
{
    const FT_STATUS status = WithDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        // Codes D2XX does not define are refused here, before the port is touched.
        const auto format = d2xx::LineFormatFromD2xx(word_length, stop_bits, parity);
        if (!format)
            return FT_INVALID_PARAMETER;
        return port.SetLineFormat(*format);
    });
    return Traced(status, nullptr, 0, "FT_SetDataCharacteristics(%p, %u, %u, %u)", handle,
                  unsigned(word_length), unsigned(stop_bits), unsigned(parity));
}

FT_STATUS FT_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms)
{
    // The only operation that changes the handle's stored time-outs; the port itself is not told
    // of them.
    const FT_STATUS status = WithDevice(handle, [&](Port &, Timeouts &timeouts) -> FT_STATUS {
        timeouts = Timeouts{read_ms, write_ms};
        return FT_OK;
    });
    return Traced(status, nullptr, 0, "FT_SetTimeouts(%p, %u ms, %u ms)", handle, unsigned(read_ms),
                  unsigned(write_ms));
}

FT_STATUS FT_CALL FT_Purge(FT_HANDLE handle, uint32_t mask)
{
    const FT_STATUS status = WithDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        // Any bit outside the two purge flags rejects the call; a mask of 0 passes and asks the
        // port to purge neither side.
        if (mask & ~(FT_PURGE_RX | FT_PURGE_TX))
            return FT_INVALID_PARAMETER;
        return port.Purge(mask & FT_PURGE_RX, mask & FT_PURGE_TX);
    });
    return Traced(status, nullptr, 0, "FT_Purge(%p, 0x%x)", handle, unsigned(mask));
}

FT_STATUS FT_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t ms)
{
    const FT_STATUS status = WithDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        // 0 is refused; every value from 1 to 255 goes to the port.
        if (ms == 0)
            return FT_INVALID_PARAMETER;
        return port.SetLatencyTimer(ms);
    });
    return Traced(status, nullptr, 0, "FT_SetLatencyTimer(%p, %u ms)", handle, unsigned(ms));
}

} // extern "C"
