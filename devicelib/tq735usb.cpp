// The library's face toward its callers: discovery of the board, the command
// set, the one transaction routine and the last-error text.
#include "tq735usb.h"

#include <string.h>

#include <initializer_list>

#include "board_protocol.h"
#include "device_lock.h"
#include "ftdio.h"
#include "wake.h"

namespace {

const char OperationTexts[OpSystemError + 1][32] = {
    "",
    "IO error: ",
    "Get echo error: ",
    "Get info error: ",
    "Set address error: ",
    "Get address error: ",
    "Set outs error: ",
    "Get outs error: ",
    "Set fan error: ",
    "Get fan error: ",
    "Set alarm error: ",
    "Get alarm error: ",
    "Get temp. error: ",
    "System error: ",
};

const char StatusTexts[StatusUnknown + 1][32] = {
    "",
    "invalid packet.",
    "device busy.",
    "device not ready.",
    "invalid parameters.",
    "device not responding.",
    "unknown.",
};

const char IdentityPrefix[] = "TQ-735";
constexpr size_t IDENTITY_LENGTH = sizeof IdentityPrefix - 1;

constexpr size_t DATA_SIZE = 200;
constexpr uint32_t BAUD_RATE = 38400;
constexpr uint32_t REPLY_TIMEOUT_MS = 200;

FT_HANDLE DeviceHandle = nullptr;
uint8_t TxData[DATA_SIZE];
// One byte more than a reply may fill, always 0, so that an information
// text that fills the whole buffer still ends.
uint8_t RxData[DATA_SIZE + 1];
char LastErrorText[65];

bool SetErrorText(unsigned operation, unsigned status)
{
    if (operation == CmdGetEcho || operation == CmdGetInfo)
        status = StatusOk;
    if (status == StatusOk)
        operation = OpNone;
    if (operation > OpSystemError)
        operation = OpSystemError;
    if (status > StatusUnknown)
        status = StatusUnknown;
    strcpy(LastErrorText, OperationTexts[operation]);
    strcat(LastErrorText, StatusTexts[status]);
    return status == StatusOk;
}

bool DoCommand(uint8_t command, uint8_t count)
{
    memset(RxData, 0, sizeof RxData);
    if (DeviceHandle == nullptr)
        return SetErrorText(OpIoError, StatusNotReady);

    uint8_t address = 0;
    uint8_t reply_command = command;
    uint8_t reply_count = 0;
    // A reply that came too late, or a frame the board sent unasked, must not
    // be taken for the answer to this request: every later reply would then
    // belong to the request before it.
    if (!FtdiPurgeReceive() || !WakeSendFrame(0, command, count, TxData) ||
        !WakeReceiveFrame(REPLY_TIMEOUT_MS, &address, &reply_command, &reply_count, RxData,
                          DATA_SIZE))
        return SetErrorText(OpIoError, StatusNoResponse);
    // The reply's own code decides its operation text and whether byte 0 is a status.
    return SetErrorText(reply_command, RxData[0]);
}

// A setting command: the low byte of each value, in order, under the lock.
bool Send(uint8_t command, std::initializer_list<int32_t> values)
{
    DeviceLockGuard hold;
    uint8_t count = 0;
    for (int32_t value : values)
        TxData[count++] = static_cast<uint8_t>(value);
    return DoCommand(command, count);
}

// A reading command: reply bytes 1, 2, ... go zero-extended to the caller's
// integers, also after a failure; an output without an address is skipped.
bool Query(uint8_t command, std::initializer_list<int32_t *> outputs)
{
    DeviceLockGuard hold;
    const bool ok = DoCommand(command, 0);
    size_t index = 1;
    for (int32_t *output : outputs) {
        if (output != nullptr)
            *output = RxData[index];
        ++index;
    }
    return ok;
}

bool IsBoard(const char *info)
{
    return strncmp(info, IdentityPrefix, IDENTITY_LENGTH) == 0;
}

bool TryBoardAt(uint32_t index)
{
    const char *info = nullptr;
    return FtdiOpen(static_cast<int32_t>(index), &DeviceHandle) && FtdiSetup(BAUD_RATE) &&
           TQ735_GetInfo(&info) && IsBoard(info);
}

} // namespace

extern "C" {

TQ735_BOOL TQ735_CALL TQ735_OpenDevice(void)
{
    DeviceLockGuard hold;
    uint32_t count = 0;
    if (!FtdiCountDevices(&count))
        return false;
    for (uint32_t index = 0; index < count; ++index) {
        if (TryBoardAt(index))
            return true;
        if (DeviceHandle != nullptr)
            FtdiClose(&DeviceHandle);
    }
    return false;
}

TQ735_BOOL TQ735_CALL TQ735_CloseDevice(void)
{
    DeviceLockGuard hold;
    return FtdiClose(&DeviceHandle);
}

void TQ735_CALL TQ735_GetLastError(const char **text)
{
    if (text != nullptr)
        *text = LastErrorText;
}

TQ735_BOOL TQ735_CALL TQ735_GetInfo(const char **text)
{
    DeviceLockGuard hold;
    const bool ok = DoCommand(CmdGetInfo, 0);
    if (text != nullptr)
        *text = reinterpret_cast<const char *>(RxData);
    return ok;
}

TQ735_BOOL TQ735_CALL TQ735_SetOuts(int32_t outs)
{
    return Send(CmdSetOuts, {outs});
}

TQ735_BOOL TQ735_CALL TQ735_GetOuts(int32_t *outs)
{
    return Query(CmdGetOuts, {outs});
}

TQ735_BOOL TQ735_CALL TQ735_SetFan(int32_t t_on, int32_t t_off)
{
    return Send(CmdSetFan, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetFan(int32_t *t_on, int32_t *t_off)
{
    return Query(CmdGetFan, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_SetAlarm(int32_t t_on, int32_t t_off)
{
    return Send(CmdSetAlarm, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetAlarm(int32_t *t_on, int32_t *t_off)
{
    return Query(CmdGetAlarm, {t_on, t_off});
}

TQ735_BOOL TQ735_CALL TQ735_GetTemp(int32_t *th1, int32_t *th2, int32_t *th3, int32_t *th4,
                                    int32_t *state)
{
    return Query(CmdGetTemp, {th1, th2, th3, th4, state});
}

} // extern "C"
