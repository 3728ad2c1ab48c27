// Whether the user's locale can show text beyond ASCII.
#ifndef TQ735_TOOLS_USER_CHARSET_H
#define TQ735_TOOLS_USER_CHARSET_H

#include "formatting.h"

namespace tq735 {

// UTF-8 when the user's character type locale (the console's output code
// page on Windows) is UTF-8; ASCII otherwise, as under LC_ALL=C.
Charset UserCharset();

} // namespace tq735

#endif
