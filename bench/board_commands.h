// The nine commands of the board that a host sends, each as the device
// library carries it out and as its request goes on the wire, so that the
// library and the floor client run the very same exchanges.
#ifndef TQ735_BENCH_BOARD_COMMANDS_H
#define TQ735_BENCH_BOARD_COMMANDS_H

#include <cstdint>
#include <vector>

struct BoardCommand {
    const char *name;
    uint8_t code;
    std::vector<uint8_t> data;
    // One exchange through the device library with an open board.
    bool (*through_library)();
};

const std::vector<BoardCommand> &BoardCommands();
const BoardCommand &FindCommand(const char *name);

// The request frame, as the library writes it.
std::vector<uint8_t> RequestFrame(const BoardCommand &command);

#endif
