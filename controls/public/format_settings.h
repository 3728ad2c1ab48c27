#ifndef TQ735_CONTROLS_FORMAT_SETTINGS_H
#define TQ735_CONTROLS_FORMAT_SETTINGS_H

#include <cstdint>
#include <string>

// The locale's notation of numbers and amounts, as the conversions use it.
// Texts are UTF-8, so a separator may be more than one byte long.
struct FormatSettings {
    std::string decimal_separator = ".";  // never empty
    std::string thousand_separator = ","; // empty: no grouping
    std::string currency_string = "$";
    // Placement of the symbol: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    std::uint8_t currency_format = 0;
    // Negative amount: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
    // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
    // 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    std::uint8_t neg_curr_format = 0;
};

#endif
