// The configuration's settings given to watch's options, as if typed.
#ifndef TQ735_TOOLS_WATCH_CONFIG_OPTIONS_H
#define TQ735_TOOLS_WATCH_CONFIG_OPTIONS_H

#include <string>

#include <CLI/CLI.hpp>

#include "watch_config.h"

namespace tq735 {

// Gives each setting to its option of watch (or of the program, --port),
// unless the command line set that option or one it excludes. Returns
// "FILE:LINE: why" for a setting that is refused, empty when all are taken.
std::string ApplyWatchConfig(const WatchConfig &config, const std::string &path, CLI::App &program,
                             CLI::App &watch);

} // namespace tq735

#endif
