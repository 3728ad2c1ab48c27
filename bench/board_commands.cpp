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
bool Echo(tq735test::CommandOutput &)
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

} // namespace

const std::vector<BoardCommand> &BoardCommands()
{
    static const std::vector<BoardCommand> commands = [] {
        std::vector<BoardCommand> all = {
            {"GetEcho", CmdGetEcho, kEchoData, kEchoData.size(), 0, Echo}};
        const auto &table = tq735test::BoardCommands();
        all.insert(all.end(), table.begin(), table.end());
        return all;
    }();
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

bool ThroughLibrary(const BoardCommand &command)
{
    tq735test::CommandOutput written;
    return command.call(written);
}

std::vector<uint8_t> RequestFrame(const BoardCommand &command)
{
    uint8_t frame[kWakeMaxFrame];
    const auto count = static_cast<uint8_t>(command.request.size());
    const size_t length = WakeEncodeFrame(0, command.code, count, command.request.data(), frame);
    return {frame, frame + length};
}
