// Why a serial port named for discovery did not give a board, worked out
// by opening it here as libftd2xx opens it.
#ifndef TQ735_TOOLS_PORT_CHECK_H
#define TQ735_TOOLS_PORT_CHECK_H

#include <string>

namespace tq735 {

// "does not exist", "not a terminal", "permission denied", "busy (held by
// another process)", or "opened, but no TQ-735 answered"; another failure
// of the open by its system text.
std::string PortProblem(const std::string &path);

} // namespace tq735

#endif
