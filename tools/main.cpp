// tq735: the TQ-735 board from the command line.
#include <csignal>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "user_charset.h"

int main(int argc, char **argv)
{
#ifdef SIGPIPE
    // A reader that goes away (watch | head) shows as a write error, so
    // that the board is still closed on the way out. Windows has no such
    // signal: there it is a write error already.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const tq735::CommandLine command_line =
        tq735::ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!command_line.invocation)
        return command_line.exit_code;
    return tq735::Execute(*command_line.invocation, tq735::UserCharset(), std::cout, std::cerr);
}
