// Why each named port failed to open when it was last opened, kept so that
// a program can tell its user after a failed discovery without opening the
// ports again (which would double the time a dead server costs). A fixed
// table: the oldest entry gives way, and a name too long for it is not kept.
#ifndef D2XX_OPEN_PROBLEMS_H
#define D2XX_OPEN_PROBLEMS_H

#include <cstddef>
#include <string>

namespace d2xx {

constexpr size_t kKeptOpenProblems = 32;
constexpr size_t kMaxKeptNameLength = 511;
constexpr size_t kMaxKeptProblemLength = 255; // longer texts are cut

// The outcome of the latest open of the port `name`: its problem, empty
// when it opened.
void KeepOpenProblem(const std::string &name, const std::string &problem);

// The problem kept for `name`, NUL-terminated and cut to fit into the
// `size` bytes of `out` (size > 0); false when no open of it is kept.
bool KeptOpenProblem(const char *name, char *out, size_t size);

} // namespace d2xx

#endif
