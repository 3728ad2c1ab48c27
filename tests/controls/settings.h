#ifndef TQ735_TESTS_CONTROLS_SETTINGS_H
#define TQ735_TESTS_CONTROLS_SETTINGS_H

#include "format_settings.h"

// The two notations the tests use: a point locale with dollars and a comma
// locale with euros after the amount.
inline FormatSettings PointSettings()
{
    return FormatSettings{".", ",", "$", 0, 0};
}

inline FormatSettings CommaSettings()
{
    return FormatSettings{",", ".", "\xE2\x82\xAC", 3, 8}; // euro sign
}

#endif
