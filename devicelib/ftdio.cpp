#include "ftdio.h"

namespace {

constexpr uint8_t LATENCY_MS = 2;
constexpr uint32_t LINE_TIMEOUT_MS = 200;

FT_HANDLE FtHandle = nullptr;
// Status of the most recent driver call, kept for a debugger's eyes.
FT_STATUS FtStatus = FT_OK;

bool Ok(FT_STATUS status)
{
    FtStatus = status;
    return status == FT_OK;
}

bool IsOpen()
{
    return FtHandle != nullptr;
}

} // namespace

bool FtdiCountDevices(uint32_t *count)
{
    return Ok(FT_ListDevices(count, nullptr, FT_LIST_NUMBER_ONLY));
}

bool FtdiOpen(int32_t index, FT_HANDLE *handle_copy)
{
    if (IsOpen()) {
        FT_HANDLE stale = nullptr;
        FtdiClose(&stale);
    }
    FT_HANDLE opened = nullptr;
    const bool ok = Ok(FT_Open(index, &opened));
    if (ok)
        FtHandle = opened;
    *handle_copy = FtHandle;
    return ok;
}

bool FtdiSetup(uint32_t baud)
{
    return IsOpen() && Ok(FT_SetLatencyTimer(FtHandle, LATENCY_MS)) &&
           Ok(FT_SetBaudRate(FtHandle, baud)) &&
           Ok(FT_SetDataCharacteristics(FtHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE)) &&
           Ok(FT_SetTimeouts(FtHandle, LINE_TIMEOUT_MS, LINE_TIMEOUT_MS)) &&
           Ok(FT_Purge(FtHandle, FT_PURGE_RX | FT_PURGE_TX));
}

bool FtdiClose(FT_HANDLE *handle_copy)
{
    *handle_copy = nullptr;
    if (!IsOpen())
        return false;
    // The link lets go of the handle whatever the driver says, so that it is
    // never closed twice.
    const FT_HANDLE closing = FtHandle;
    FtHandle = nullptr;
    return Ok(FT_Close(closing));
}

bool FtdiWrite(int32_t count, const void *bytes)
{
    if (!IsOpen() || count < 0)
        return false;
    uint32_t written = 0;
    const bool ok = Ok(FT_Write(FtHandle, const_cast<void *>(bytes), static_cast<uint32_t>(count),
                                &written));
    return ok && written == static_cast<uint32_t>(count);
}

bool FtdiReadByte(uint8_t *byte)
{
    if (!IsOpen())
        return false;
    uint32_t received = 0;
    const bool ok = Ok(FT_Read(FtHandle, byte, 1, &received));
    return ok && received == 1;
}

bool FtdiSetReadTimeout(uint32_t ms)
{
    return IsOpen() && Ok(FT_SetTimeouts(FtHandle, ms, LINE_TIMEOUT_MS));
}

bool FtdiPurgeReceive()
{
    return IsOpen() && Ok(FT_Purge(FtHandle, FT_PURGE_RX));
}
