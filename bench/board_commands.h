// The nine commands of the board that a host sends, each as the device
// library carries it out and as its request goes on the wire, so that the
// library and the floor client run the very same exchanges: the echo, which
// the library exports no function for, and the command table's eight.
#ifndef TQ735_BENCH_BOARD_COMMANDS_H
#define TQ735_BENCH_BOARD_COMMANDS_H

#include <cstdint>
#include <vector>

#include "command_table.h"

using tq735test::BoardCommand;

const std::vector<BoardCommand> &BoardCommands();
const BoardCommand &FindCommand(const char *name);

// One exchange through the device library with an open board.
bool ThroughLibrary(const BoardCommand &command);

// The request frame, as the library writes it.
std::vector<uint8_t> RequestFrame(const BoardCommand &command);

#endif
