#pragma once

#include "FormatSettings.h"

// The user's notation of numbers and amounts, from the user's locale.
FormatSettings UserFormatSettings();
