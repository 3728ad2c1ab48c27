// tq735 watch: polls the board at its interval and passes each poll to its
// lines and its telemetry until the count is reached or a stop comes.
#ifndef TQ735_TOOLS_WATCH_H
#define TQ735_TOOLS_WATCH_H

#include <ostream>

#include "board_access.h"
#include "command_line.h"
#include "formatting.h"
#include "stop_signals.h"

namespace tq735 {

// The exit code; a reader of the output that went away ends it quietly.
int Watch(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals &stop,
          std::ostream &out, std::ostream &err);

} // namespace tq735

#endif
