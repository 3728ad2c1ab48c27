#include "board_commands.h"

#include <cstring>
#include <stdexcept>

#include "board_protocol.h"
#include "ftdio.h"
#include "tq735usb.h"
#include "wake.h"
#include "wake_codec.h"

namespace {

const std::vector<uint8_t> kEchoData = {'T', 'Q', '7', '3', '5'};

// The library exports no echo; this is its exchange over the link and the
// codec as the command functions make it on a settled line: purge, send,
// and receive within 200 ms a byte and one second in all.
bool Echo()
{
    uint8_t address = 0, command = 0, count = 0;
    uint8_t reply[200];
    if (!FtdiPurgeReceive() ||
        !WakeSendFrame(0, CmdGetEcho, static_cast<uint8_t>(kEchoData.size()), kEchoData.data()))
        return false;
    FtdiLimitReads(1000);
    return WakeReceiveFrame(200, &address, &command, &count, reply, sizeof reply) &&
           command == CmdGetEcho && count == kEchoData.size();
}

int32_t Values[5];

bool GetInfo()
{
    const char *text = nullptr;
    return TQ735_GetInfo(&text);
}
bool SetOuts()
{
    return TQ735_SetOuts(0x41);
}
bool GetOuts()
{
    return TQ735_GetOuts(&Values[0]);
}
bool SetFan()
{
    return TQ735_SetFan(50, 45);
}
bool GetFan()
{
    return TQ735_GetFan(&Values[0], &Values[1]);
}
bool SetAlarm()
{
    return TQ735_SetAlarm(70, 60);
}
bool GetAlarm()
{
    return TQ735_GetAlarm(&Values[0], &Values[1]);
}
bool GetTemp()
{
    return TQ735_GetTemp(&Values[0], &Values[1], &Values[2], &Values[3], &Values[4]);
}

} // namespace

const std::vector<BoardCommand> &BoardCommands()
{
    static const std::vector<BoardCommand> commands = {
        {"GetEcho", CmdGetEcho, kEchoData, Echo},      {"GetInfo", CmdGetInfo, {}, GetInfo},
        {"SetOuts", CmdSetOuts, {0x41}, SetOuts},      {"GetOuts", CmdGetOuts, {}, GetOuts},
        {"SetFan", CmdSetFan, {50, 45}, SetFan},       {"GetFan", CmdGetFan, {}, GetFan},
        {"SetAlarm", CmdSetAlarm, {70, 60}, SetAlarm}, {"GetAlarm", CmdGetAlarm, {}, GetAlarm},
        {"GetTemp", CmdGetTemp, {}, GetTemp},
    };
    return commands;
}

const BoardCommand &FindCommand(const char *name)
{
    for (const BoardCommand &command : BoardCommands()) {
        if (std::strcmp(command.name, name) == 0)
            return command;
    }
    throw std::invalid_argument(name);
}

std::vector<uint8_t> RequestFrame(const BoardCommand &command)
{
    uint8_t frame[kWakeMaxFrame];
    const auto count = static_cast<uint8_t>(command.data.size());
    const size_t length = WakeEncodeFrame(0, command.code, count, command.data.data(), frame);
    return {frame, frame + length};
}
