#ifndef TQ735_CONTROLS_WIN32_USER_FORMAT_SETTINGS_H
#define TQ735_CONTROLS_WIN32_USER_FORMAT_SETTINGS_H

#include "format_settings.h"

namespace tq735 {

// The user's notation of numbers and amounts, from the user's locale.
FormatSettings UserFormatSettings();

} // namespace tq735

#endif
