#include "command_line.h"

#include <string>

#include <CLI/CLI.hpp>

#include "arguments.h"

namespace tq735 {

namespace {

// An option whose text goes through one of our strict parsers; a refusal
// is a usage error that names the option.
template <typename T, typename Target>
CLI::Option *AddParsed(CLI::App &app, const std::string &name, const std::string &type,
                       Parsed<T> (*parse)(std::string_view), Target &target,
                       const std::string &description)
{
    auto store = [&target, parse, type](const std::string &text) {
        Parsed<T> parsed = parse(text);
        if (!parsed.value)
            throw CLI::ValidationError(type, parsed.error);
        target = *parsed.value;
    };
    return app.add_option_function<std::string>(name, store, description)->type_name(type);
}

void AddJsonFlag(CLI::App &command, Invocation &invocation)
{
    command.add_flag("--json", invocation.json, "print JSON for scripts");
}

void AddThresholdPair(CLI::App &command, Thresholds &thresholds, const char *what)
{
    const std::string degrees = " in whole degrees Celsius, 0..255";
    AddParsed(command, "t_on", "T_ON", ParseThreshold, thresholds.t_on,
              std::string("temperature that switches the ") + what + " on" + degrees)
        ->required();
    AddParsed(command, "t_off", "T_OFF", ParseThreshold, thresholds.t_off,
              std::string("temperature that switches the ") + what + " off" + degrees)
        ->required();
}

std::string UsageFailure(const CLI::App *app, const CLI::Error &error)
{
    return "tq735: " + std::string(error.what()) + "\n\n" + app->help();
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                             std::ostream &err)
{
    CLI::App app{"Reads and sets a TQ-735 board through the TQ735usb library.\n"
                 "Serial ports to try besides USB converters: D2XX_PORTS=PATH[:PATH...]",
                 "tq735"};
    app.require_subcommand(1);
    app.failure_message(UsageFailure);

    Invocation invocation;
    auto command = [&app, &invocation](const char *name, Command which, const char *description) {
        CLI::App *sub = app.add_subcommand(name, description);
        sub->parse_complete_callback([&invocation, which] { invocation.command = which; });
        return sub;
    };

    AddJsonFlag(*command("info", Command::Info, "print the board's information text"), invocation);
    AddJsonFlag(*command("read", Command::Read,
                         "print the temperatures, fan and alarm with their thresholds, and the "
                         "outputs"),
                invocation);

    CLI::App *set_outs = command("set-outs", Command::SetOutputs, "switch the outputs");
    AddParsed(*set_outs, "value", "VALUE", ParseOutputs, invocation.outputs,
              "0..255 (decimal or 0x-hex; bits 0-5 OUT1..OUT6, bit 6 ENABLE), 'none', or names "
              "such as OUT1,OUT6,ENABLE")
        ->required();

    AddThresholdPair(*command("set-fan", Command::SetFan, "set the fan's thresholds"),
                     invocation.thresholds, "fan");
    AddThresholdPair(*command("set-alarm", Command::SetAlarm, "set the alarm's thresholds"),
                     invocation.thresholds, "alarm");

    CLI::App *watch = command("watch", Command::Watch,
                              "print the temperatures and the fan and alarm states, a line per "
                              "poll, until SIGINT or SIGTERM");
    AddJsonFlag(*watch, invocation);
    AddParsed(*watch, "--interval", "S", ParseInterval, invocation.interval_s,
              "seconds between polls, above 0 and at most 3600 (default 1)");
    AddParsed(*watch, "--count", "N", ParseCount, invocation.count, "stop after N polls (N >= 1)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        const int code = app.exit(error, out, err);
        return {std::nullopt, code == 0 ? kExitOk : kExitUsage};
    }
    return {invocation, kExitOk};
}

} // namespace tq735
