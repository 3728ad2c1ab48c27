// tq735: the TQ-735 board from the command line.
#include <iostream>

#include "command_line.h"
#include "commands.h"

int main(int argc, char **argv)
{
    const tq735::CommandLine command_line =
        tq735::ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!command_line.invocation)
        return command_line.exit_code;
    return tq735::Execute(*command_line.invocation, std::cout, std::cerr);
}
