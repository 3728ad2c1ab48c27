// A file replaced whole: a reader sees the old text or the new, never a
// part. The new text goes to a temporary file beside it, is flushed to the
// disk and renamed over the old one.
#ifndef TQ735_TOOLS_ATOMIC_FILE_H
#define TQ735_TOOLS_ATOMIC_FILE_H

#include <string>

namespace tq735 {

// Empty on success; else "cannot write PATH: the system's reason".
std::string WriteWholeFile(const std::string &path, const std::string &text);

} // namespace tq735

#endif
