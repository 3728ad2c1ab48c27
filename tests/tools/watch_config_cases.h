// The cases of watch's configuration file, which a build with MQTT
// extends with the broker's settings.
#ifndef TQ735_TESTS_TOOLS_WATCH_CONFIG_CASES_H
#define TQ735_TESTS_TOOLS_WATCH_CONFIG_CASES_H

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tq735 {

// A file that says what these flags say.
struct SameAsFlags {
    std::string config;
    std::vector<std::string> flags; // program's options (--port) first, then watch and its own
};

inline void PrintTo(const SameAsFlags &same, std::ostream *out)
{
    *out << same.config;
}

class ConfigSettings : public testing::TestWithParam<SameAsFlags> {};

// A file refused at this line.
struct BadConfig {
    std::string text;
    int line;
    std::string why; // a part of the message
};

inline void PrintTo(const BadConfig &bad, std::ostream *out)
{
    *out << bad.text.substr(0, 60);
}

class BadConfigLine : public testing::TestWithParam<BadConfig> {};

} // namespace tq735

#endif
