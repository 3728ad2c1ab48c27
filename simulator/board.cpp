/*
 * Turns one request frame into the board's reply. ReplyData picks a handler by command code:
 * setters check the data's length and range before they change Board, and getters refuse any
 * request data. Every reply starts with a status byte except echo and info. HandleRequest sends
 * the reply data back under the request's address and command, and BusyReply builds the answer for
 * a command that is not carried out.
 */
#include "board.h"

namespace tq735sim {

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a new threshold pair; a pair that would switch off above where it
// switches on is refused and the old pair stays.
Bytes SetThresholds(Thresholds &thresholds, const Bytes &data)
{
    if (data.size() != 2)
        return {StatusInvalidPacket};
    const Thresholds wanted{data[0], data[1]};
    // Equal values pass. A pair of 45 on and 50 off gets StatusInvalidParameters, and the board
    // keeps its old pair.
    if (wanted.t_off > wanted.t_on)
        return {StatusInvalidParameters};
    thresholds = wanted;
    return {StatusOk};
}

Bytes SetAddress(Board &board, const Bytes &data)
{
    if (data.size() != 1)
        return {StatusInvalidPacket};
    // Zero is accepted, and it leaves the board answering unaddressed frames only.
    if (data[0] > kMaxAddress)
        return {StatusInvalidParameters};
    board.address = data[0];
    return {StatusOk};
}

Bytes SetOuts(Board &board, const Bytes &data)
{
    if (data.size() != 1)
        return {StatusInvalidPacket};
    board.outs = data[0];
    return {StatusOk};
}

Bytes InfoText(const Board &board)
{
    Bytes text(board.info.begin(), board.info.end());
    // Info text is zero-terminated and has no status byte in front of it.
    text.push_back(0);
    return text;
}

Bytes Temperatures(const Board &board)
{
    Bytes reply{StatusOk};
    for (uint8_t reading : board.thermal.Readings())
        reply.push_back(reading);
    // The reply is the status byte, then one byte per reading in the model's order, then the state
    // bits in a single byte.
    reply.push_back(board.thermal.StateBits());
    return reply;
}

// Replies of the commands that take no request data.
Bytes Report(const Board &board, uint8_t command)
{
    switch (command) {
    case CmdGetAddress:
        return {StatusOk, board.address};
    case CmdGetOuts:
        return {StatusOk, board.outs};
    case CmdGetFan:
        return {StatusOk, board.fan.t_on, board.fan.t_off};
    case CmdGetAlarm:
        return {StatusOk, board.alarm.t_on, board.alarm.t_off};
    // ReplyData calls this only for the five getters, so the default can only be CmdGetTemp.
    default: // CmdGetTemp
        return Temperatures(board);
    }
}

Bytes ReplyData(Board &board, const Frame &request)
{
    const Bytes &data = request.data;
    switch (request.command) {
    case CmdGetEcho:
        // The request data comes back unchanged, even when it is empty.
        return data;
    case CmdGetInfo:
        return InfoText(board);
    case CmdSetAddress:
        return SetAddress(board, data);
    case CmdSetOuts:
        return SetOuts(board, data);
    case CmdSetFan:
        return SetThresholds(board.fan, data);
    case CmdSetAlarm:
        return SetThresholds(board.alarm, data);
    case CmdGetAddress:
    case CmdGetOuts:
    case CmdGetFan:
    case CmdGetAlarm:
    case CmdGetTemp:
        // A getter with any data byte is a malformed packet, not a getter that ignores the byte.
        if (!data.empty())
            return {StatusInvalidPacket};
        return Report(board, request.command);
    default:
        return {StatusInvalidPacket};
    }
}

} // namespace

bool IsForBoard(const Board &board, const Frame &request)
{
    // Zero on a frame means unaddressed, so every board matches it.
    return request.address == 0 || request.address == board.address;
}

Frame HandleRequest(Board &board, const Frame &request)
{
    return {request.address, request.command, ReplyData(board, request)};
}

Frame BusyReply(const Frame &request)
{
    const bool has_status = request.command != CmdGetEcho && request.command != CmdGetInfo;
    return {request.address, has_status ? request.command : uint8_t{0}, {StatusBusy}};
}

} // namespace tq735sim
