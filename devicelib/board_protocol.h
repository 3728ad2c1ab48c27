// The board's command set as both ends of the line know it: the command
// codes of requests and replies, and the status in byte 0 of a reply.
#ifndef TQ735_BOARD_PROTOCOL_H
#define TQ735_BOARD_PROTOCOL_H

#include <stdint.h>

// From 2 to 12 a command code; 0, 1 and 13 only label an outcome.
enum OperationCode : uint8_t {
    OpNone = 0,
    OpIoError = 1,
    CmdGetEcho = 2,
    CmdGetInfo = 3,
    CmdSetAddress = 4,
    CmdGetAddress = 5,
    CmdSetOuts = 6,
    CmdGetOuts = 7,
    CmdSetFan = 8,
    CmdGetFan = 9,
    CmdSetAlarm = 10,
    CmdGetAlarm = 11,
    CmdGetTemp = 12,
    OpSystemError = 13, // stands for every reply code from 13 on
};

enum Status : uint8_t {
    StatusOk = 0,
    StatusInvalidPacket = 1,
    StatusBusy = 2,
    StatusNotReady = 3,
    StatusInvalidParameters = 4,
    StatusNoResponse = 5,
    StatusUnknown = 6, // and every status above
};

#endif
