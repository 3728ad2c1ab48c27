// Each command function of the device library once, with the values a test
// calls it with and what its request and reply carry on the wire, for the
// suites and the benchmarks that run every command.
#ifndef TQ735_TESTS_HARNESS_COMMAND_TABLE_H
#define TQ735_TESTS_HARNESS_COMMAND_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tq735test {

// What a command function writes back; a value it does not write stays -1.
struct CommandOutput {
    int32_t values[5] = {-1, -1, -1, -1, -1};
    const char *info = nullptr;
};

struct BoardCommand {
    const char *name; // the function's name without TQ735_
    uint8_t code;
    // The request's data bytes: the values the function is called with.
    std::vector<uint8_t> request;
    // The data bytes, status included, that a successful reply carries at least.
    size_t reply_length;
    // How many values the function writes back.
    int delivered;
    bool (*call)(CommandOutput &out);
};

// The eight command functions in the order of their codes. The values set
// differ from those a fresh board holds, so that a test sees them taken or not.
const std::vector<BoardCommand> &BoardCommands();
// The row of the command with this name; throws std::invalid_argument for none.
const BoardCommand &FindCommand(const std::string &name);

// The text that TQ735_GetLastError hands out for a reply with this code and
// status, as a caller reads it: empty for success and for the codes that
// carry no status.
std::string ErrorText(uint8_t code, uint8_t status);
// The start of that text that names the operation ("Set fan error: ").
std::string OperationText(uint8_t code);

} // namespace tq735test

#endif
