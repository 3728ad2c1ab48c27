/*
 * Lists the device library's command functions in one table. Each row holds a command's name, its
 * wire code, the request bytes, the reply's length and value count, and a wrapper that calls the
 * library function with the same values and stores its results in a CommandOutput. The expected
 * TQ735_GetLastError texts are built from two string tables, indexed by command code and by reply
 * status.
 */
#include "command_table.h"

#include <algorithm>
#include <stdexcept>

#include "board_protocol.h"
#include "tq735usb.h"

namespace tq735test {
namespace {

// Indexed by command code; entry 0 is empty.
const char *const kOperationTexts[] = {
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
// The index of the last entry; codes beyond it clamp to it, so OperationText(200) gives "System
// error: ".
constexpr unsigned kLastOperation = sizeof kOperationTexts / sizeof kOperationTexts[0] - 1;

// Indexed by reply status; entry 0, success, is empty.
const char *const kStatusTexts[] = {
    "",
    "invalid packet.",
    "device busy.",
    "device not ready.",
    "invalid parameters.",
    "device not responding.",
    "unknown.",
};
// Statuses beyond the table clamp to "unknown.".
constexpr unsigned kLastStatus = sizeof kStatusTexts / sizeof kStatusTexts[0] - 1;

bool GetInfo(CommandOutput &out)
{
    return TQ735_GetInfo(&out.info);
}
bool SetOuts(CommandOutput &)
{
    return TQ735_SetOuts(0x41);
}
bool GetOuts(CommandOutput &out)
{
    return TQ735_GetOuts(&out.values[0]);
}
bool SetFan(CommandOutput &)
{
    return TQ735_SetFan(60, 40);
}
bool GetFan(CommandOutput &out)
{
    return TQ735_GetFan(&out.values[0], &out.values[1]);
}
bool SetAlarm(CommandOutput &)
{
    return TQ735_SetAlarm(70, 60);
}
bool GetAlarm(CommandOutput &out)
{
    return TQ735_GetAlarm(&out.values[0], &out.values[1]);
}
bool GetTemp(CommandOutput &out)
{
    // All five slots of values are written, matching the row's five delivered values.
    int32_t *v = out.values;
    return TQ735_GetTemp(&v[0], &v[1], &v[2], &v[3], &v[4]);
}

} // namespace

const std::vector<BoardCommand> &BoardCommands()
{
    // Built once on the first call; each wrapper's arguments must equal its row's request bytes,
    // such as SetFan's {60, 40}.
    static const std::vector<BoardCommand> commands = {
        {"GetInfo", CmdGetInfo, {}, 0, 0, GetInfo},
        {"SetOuts", CmdSetOuts, {0x41}, 1, 0, SetOuts},
        {"GetOuts", CmdGetOuts, {}, 2, 1, GetOuts},
        {"SetFan", CmdSetFan, {60, 40}, 1, 0, SetFan},
        {"GetFan", CmdGetFan, {}, 3, 2, GetFan},
        {"SetAlarm", CmdSetAlarm, {70, 60}, 1, 0, SetAlarm},
        {"GetAlarm", CmdGetAlarm, {}, 3, 2, GetAlarm},
        {"GetTemp", CmdGetTemp, {}, 6, 5, GetTemp},
    };
    return commands;
}

const BoardCommand &FindCommand(const std::string &name)
{
    for (const BoardCommand &command : BoardCommands()) {
        if (name == command.name)
            return command;
    }
    // The exception's message is the unknown name.
    throw std::invalid_argument(name);
}

std::string OperationText(uint8_t code)
{
    return kOperationTexts[std::min<unsigned>(code, kLastOperation)];
}

std::string ErrorText(uint8_t code, uint8_t status)
{
    // Echo and info codes, and status 0, give empty text; otherwise the operation's text is
    // followed by the status text, so status 2 ends in "device busy.".
    if (code == CmdGetEcho || code == CmdGetInfo || status == 0)
        return "";
    return OperationText(code) + kStatusTexts[std::min<unsigned>(status, kLastStatus)];
}

} // namespace tq735test
