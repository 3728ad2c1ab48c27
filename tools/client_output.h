// What the client writes: its output, checked, and a failure's reason on
// stderr.
#ifndef TQ735_TOOLS_CLIENT_OUTPUT_H
#define TQ735_TOOLS_CLIENT_OUTPUT_H

#include <ostream>
#include <string>

#include "poll_sink.h"
#include "result.h"

namespace tq735 {

// Output that cannot be written is a failure, e.g. a full disk. A reader
// that has gone away (watch | head) is not: the program ends quietly as it
// would on SIGPIPE, after closing the board.
Result<Delivery> Printed(std::ostream &out, const std::string &text);

// The system's reason for a write that failed, e.g. "No space left on device".
std::string WriteFailure(int error);

// "tq735: REASON" on stderr; the exit code of a failure.
int Failed(std::ostream &err, const std::string &reason);

// The exit code of a step: its failure reported, a reader gone quiet.
int Exited(std::ostream &err, const Result<Delivery> &outcome);
int Exited(std::ostream &err, const Result<void> &outcome);

} // namespace tq735

#endif
