// Carries out one checked invocation against the board and says how it went.
#ifndef TQ735_TOOLS_COMMANDS_H
#define TQ735_TOOLS_COMMANDS_H

#include <ostream>

#include "command_line.h"

namespace tq735 {

// Opens the board, runs the command, closes the board; returns the exit code.
int Execute(const Invocation &invocation, std::ostream &out, std::ostream &err);

} // namespace tq735

#endif
