#ifndef TQ735_CONTROLS_LOCALE_SETTINGS_H
#define TQ735_CONTROLS_LOCALE_SETTINGS_H

#include "format_settings.h"

class QLocale;

namespace tq735 {

// The notation of a Qt locale. The currency placement and negative form are
// those of the fixed patterns that read like the locale's own amounts; a
// locale whose amounts match none keeps the symbol in front.
FormatSettings FormatSettingsFromLocale(const QLocale &locale);

// The settings of the user's locale (the default QLocale), taken once, at the
// first use, and kept for the rest of the run.
const FormatSettings &UserFormatSettings();

} // namespace tq735

#endif
