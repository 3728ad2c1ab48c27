// Carries out one checked invocation against the board and says how it went.
#ifndef TQ735_TOOLS_COMMANDS_H
#define TQ735_TOOLS_COMMANDS_H

#include <ostream>

#include "command_line.h"
#include "formatting.h"

namespace tq735 {

// Opens the board, runs the command, closes the board; returns the exit code.
// Text for people is written in the given charset.
int Execute(const Invocation &invocation, Charset charset, std::ostream &out, std::ostream &err);

} // namespace tq735

#endif
