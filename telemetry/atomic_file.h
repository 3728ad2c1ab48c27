// A file replaced whole: a reader sees the old text or the new, never a
// part. The new text goes to a temporary file beside it, is flushed to the
// disk and renamed over the old one.
#ifndef TQ735_TELEMETRY_ATOMIC_FILE_H
#define TQ735_TELEMETRY_ATOMIC_FILE_H

#include <string>

#include "result.h"

namespace tq735 {

// On failure, "cannot write PATH: the system's reason".
Result<void> WriteWholeFile(const std::string &path, const std::string &text);

} // namespace tq735

#endif
