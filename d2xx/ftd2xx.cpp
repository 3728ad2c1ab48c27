// The ten D2XX entry points: check the arguments, find the device behind
// the handle, hand the work to its port. Nothing thrown leaves here.
#include "ftd2xx.h"

#include <new>

#include "device_list.h"
#include "line_format.h"
#include "open_devices.h"

using d2xx::Deadline;
using d2xx::openDevices;
using d2xx::Port;
using d2xx::Timeouts;

namespace {

template <class Body> FT_STATUS guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return FT_INSUFFICIENT_RESOURCES;
    } catch (...) {
        return FT_IO_ERROR;
    }
}

// Runs `operation` on the port behind `handle`, with the handle's time-outs.
template <class Operation> FT_STATUS withDevice(FT_HANDLE handle, Operation operation) noexcept
{
    return guarded([&]() -> FT_STATUS {
        const auto device = openDevices().find(handle);
        if (!device)
            return FT_INVALID_HANDLE;
        return device->use(operation);
    });
}

} // namespace

extern "C" {

FT_STATUS FT_CALL FT_ListDevices(void *arg1, void * /*arg2*/, uint32_t flags)
{
    return guarded([&]() -> FT_STATUS {
        if (flags != FT_LIST_NUMBER_ONLY || !arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<uint32_t *>(arg1) = d2xx::countDevices();
        return FT_OK;
    });
}

FT_STATUS FT_CALL FT_Open(int index, FT_HANDLE *handle)
{
    return guarded([&]() -> FT_STATUS {
        if (!handle)
            return FT_INVALID_PARAMETER;
        if (index < 0)
            return FT_DEVICE_NOT_FOUND;
        std::unique_ptr<Port> port;
        const FT_STATUS status = d2xx::openListedDevice(static_cast<uint32_t>(index), port);
        // A failed open leaves the caller's handle as it was.
        if (status == FT_OK)
            *handle = openDevices().add(std::move(port));
        return status;
    });
}

FT_STATUS FT_CALL FT_Close(FT_HANDLE handle)
{
    return guarded([&] { return openDevices().remove(handle) ? FT_OK : FT_INVALID_HANDLE; });
}

FT_STATUS FT_CALL FT_Read(FT_HANDLE handle, void *buffer, uint32_t to_read, uint32_t *returned)
{
    return withDevice(handle, [&](Port &port, const Timeouts &timeouts) -> FT_STATUS {
        if (!buffer || !returned)
            return FT_INVALID_PARAMETER;
        const auto transfer = port.read(static_cast<uint8_t *>(buffer), to_read,
                                        Deadline::in(timeouts.readMs));
        *returned = static_cast<uint32_t>(transfer.count);
        return transfer.status;
    });
}

FT_STATUS FT_CALL FT_Write(FT_HANDLE handle, void *buffer, uint32_t to_write, uint32_t *written)
{
    return withDevice(handle, [&](Port &port, const Timeouts &timeouts) -> FT_STATUS {
        if (!buffer || !written)
            return FT_INVALID_PARAMETER;
        const auto transfer = port.write(static_cast<const uint8_t *>(buffer), to_write,
                                         Deadline::in(timeouts.writeMs));
        *written = static_cast<uint32_t>(transfer.count);
        return transfer.status;
    });
}

FT_STATUS FT_CALL FT_SetBaudRate(FT_HANDLE handle, uint32_t baud)
{
    return withDevice(handle, [&](Port &port, const Timeouts &) { return port.setBaudRate(baud); });
}

FT_STATUS FT_CALL FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t word_length,
                                            uint8_t stop_bits, uint8_t parity)
{
    return withDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        const auto format = d2xx::lineFormatFromD2xx(word_length, stop_bits, parity);
        if (!format)
            return FT_INVALID_PARAMETER;
        return port.setLineFormat(*format);
    });
}

FT_STATUS FT_CALL FT_SetTimeouts(FT_HANDLE handle, uint32_t read_ms, uint32_t write_ms)
{
    return withDevice(handle, [&](Port &, Timeouts &timeouts) -> FT_STATUS {
        timeouts = Timeouts{read_ms, write_ms};
        return FT_OK;
    });
}

FT_STATUS FT_CALL FT_Purge(FT_HANDLE handle, uint32_t mask)
{
    return withDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        if (mask & ~(FT_PURGE_RX | FT_PURGE_TX))
            return FT_INVALID_PARAMETER;
        return port.purge(mask & FT_PURGE_RX, mask & FT_PURGE_TX);
    });
}

FT_STATUS FT_CALL FT_SetLatencyTimer(FT_HANDLE handle, uint8_t ms)
{
    return withDevice(handle, [&](Port &port, const Timeouts &) -> FT_STATUS {
        if (ms == 0)
            return FT_INVALID_PARAMETER;
        return port.setLatencyTimer(ms);
    });
}

} // extern "C"
