#include "board.h"

namespace tq735sim {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a new threshold pair; a pair that would switch off above where it
// switches on is refused and the old pair stays.
Bytes SetThresholds(Thresholds &thresholds, const Bytes &data)
{
    if (data.size() != 2)
        return {kStatusInvalidPacket};
    const Thresholds wanted{data[0], data[1]};
    if (wanted.off > wanted.on)
        return {kStatusInvalidParameters};
    thresholds = wanted;
    return {kStatusOk};
}

Bytes SetAddress(Board &board, const Bytes &data)
{
    if (data.size() != 1)
        return {kStatusInvalidPacket};
    if (data[0] > kMaxAddress)
        return {kStatusInvalidParameters};
    board.address = data[0];
    return {kStatusOk};
}

Bytes SetOuts(Board &board, const Bytes &data)
{
    if (data.size() != 1)
        return {kStatusInvalidPacket};
    board.outs = data[0];
    return {kStatusOk};
}

Bytes InfoText(const Board &board)
{
    Bytes text(board.info.begin(), board.info.end());
    text.push_back(0);
    return text;
}

Bytes Temperatures(const Board &board)
{
    Bytes reply{kStatusOk};
    for (uint8_t reading : board.thermal.Readings())
        reply.push_back(reading);
    reply.push_back(board.thermal.StateBits());
    return reply;
}

// Replies of the commands that take no request data.
Bytes Report(const Board &board, uint8_t command)
{
    switch (command) {
    case kCmdGetAddress:
        return {kStatusOk, board.address};
    case kCmdGetOuts:
        return {kStatusOk, board.outs};
    case kCmdGetFan:
        return {kStatusOk, board.fan.on, board.fan.off};
    case kCmdGetAlarm:
        return {kStatusOk, board.alarm.on, board.alarm.off};
    default: // kCmdGetTemp
        return Temperatures(board);
    }
}

Bytes ReplyData(Board &board, const Frame &request)
{
    const Bytes &data = request.data;
    switch (request.command) {
    case kCmdEcho:
        return data;
    case kCmdGetInfo:
        return InfoText(board);
    case kCmdSetAddress:
        return SetAddress(board, data);
    case kCmdSetOuts:
        return SetOuts(board, data);
    case kCmdSetFan:
        return SetThresholds(board.fan, data);
    case kCmdSetAlarm:
        return SetThresholds(board.alarm, data);
    case kCmdGetAddress:
    case kCmdGetOuts:
    case kCmdGetFan:
    case kCmdGetAlarm:
    case kCmdGetTemp:
        if (!data.empty())
            return {kStatusInvalidPacket};
        return Report(board, request.command);
    default:
        return {kStatusInvalidPacket};
    }
}

} // namespace

bool IsForBoard(const Board &board, const Frame &request)
{
    return request.address == 0 || request.address == board.address;
}

Frame HandleRequest(Board &board, const Frame &request)
{
    return {request.address, request.command, ReplyData(board, request)};
}

Frame BusyReply(const Frame &request)
{
    const bool has_status = request.command != kCmdEcho && request.command != kCmdGetInfo;
    return {request.address, has_status ? request.command : uint8_t{0}, {kStatusBusy}};
}

} // namespace tq735sim
