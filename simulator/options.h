// The simulator's command line.
#ifndef TQ735_SIM_OPTIONS_H
#define TQ735_SIM_OPTIONS_H

#include <optional>
#include <string>

#include "faults.h"
#include "server.h"

namespace tq735sim {

struct Options {
    std::string link;
    std::string port;
    std::string info;
    std::string stats;
    double ambient = 25.0;
    ServerSettings server;
    FaultSettings faults;
};

// Parses the command line. On --help or a mistake it prints what is due and
// gives back no options but the process's exit status.
struct ParsedOptions {
    std::optional<Options> options;
    int exit_status = 0;
};
ParsedOptions ParseOptions(int argc, char **argv);

} // namespace tq735sim

#endif
