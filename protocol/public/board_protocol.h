// The board's command set as both ends of the line know it: the command
// codes of requests and replies, the status in byte 0 of a reply, the sizes
// of the data, and what the bits and bytes of the values mean.
#ifndef TQ735_BOARD_PROTOCOL_H
#define TQ735_BOARD_PROTOCOL_H

#include <stddef.h>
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

// The data bytes of a request or a reply that the device library holds.
constexpr size_t kBoardDataSize = 200;
// The longest information text a host takes: its terminating zero is among
// the reply's data bytes. A board with a longer text would never be found.
constexpr size_t kMaxInfoText = kBoardDataSize - 1;

// Output bits 0 to 5 switch OUT1 to OUT6, bit 6 is ENABLE; bit 7 has no
// name and is passed through as it is.
constexpr uint8_t kOutputBits = 0x3F;
constexpr uint8_t kEnableBit = 0x40;
struct OutputName {
    const char *name;
    uint8_t mask;
};
constexpr OutputName kOutputNames[] = {
    {"OUT1", 0x01}, {"OUT2", 0x02}, {"OUT3", 0x04},         {"OUT4", 0x08},
    {"OUT5", 0x10}, {"OUT6", 0x20}, {"ENABLE", kEnableBit},
};

// The state bits of a temperature reply.
constexpr uint8_t kFanOnBit = 0x01;
constexpr uint8_t kAlarmOnBit = 0x02;

// TH1 to TH4, each a byte of whole degrees Celsius.
constexpr int kThermometers = 4;

// A temperature or a threshold is one byte of whole degrees Celsius.
constexpr unsigned kMaxDegrees = 0xFF;

// Temperatures in whole degrees Celsius at which the fan or the alarm is
// switched on and off; the board refuses a T_OFF above its T_ON.
struct Thresholds {
    uint8_t t_on = 0;
    uint8_t t_off = 0;
};

#endif
