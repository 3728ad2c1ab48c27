// The configuration file of tq735 watch, as a service reads it: one
// setting a line, "NAME = VALUE", NAME one of watch's long options (or
// --port) without its dashes; '#' starts a comment line. The command
// line's flags win over the file.
#ifndef TQ735_TOOLS_WATCH_CONFIG_H
#define TQ735_TOOLS_WATCH_CONFIG_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tq735 {

struct ConfigSetting {
    std::string name;
    std::string value;
    size_t line = 0;
};

struct WatchConfig {
    std::vector<ConfigSetting> settings;
    std::string error; // "FILE:LINE: why" or "FILE: why"; empty when read
};

// A file larger than this is refused rather than read.
inline constexpr size_t kMaxConfigBytes = 64 * 1024;

WatchConfig ParseWatchConfig(std::string_view text, const std::string &path);
WatchConfig ReadWatchConfig(const std::string &path);

} // namespace tq735

#endif
