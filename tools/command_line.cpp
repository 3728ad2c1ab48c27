/*
 * Builds tq735's command line with CLI11: one subcommand each for list, info, read, set-outs,
 * set-fan, set-alarm and watch, plus a repeatable --port. Parsing fills one Invocation, and each
 * subcommand's completion callback records which command ran. After the parse, leftover arguments
 * are named, a --config file is applied to watch's options, --json becomes the jsonl format and
 * the MQTT options are checked together. A refusal gives no invocation and kExitUsage, while help
 * and version give no invocation and kExitOk.
 */
#include "command_line.h"

#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "arguments.h"
#include "mqtt_options.h"
#include "parsed_option.h"
#include "port_choice.h"
#include "thresholds.h"
#include "value_parsing.h"
#include "tq735_version.h"
#include "watch_config_options.h"

namespace tq735 {

namespace {

const char *const kHelpHint = "; try 'tq735 --help'";

void AddJsonFlag(CLI::App &command, Invocation &invocation)
{
    command.add_flag("--json", invocation.json, "print JSON for scripts");
}

// Both values are required and parsed with ParseThreshold. The callback, run once the subcommand's
// arguments are read, checks the pair together and throws a refusal as a validation error, so
// CLI11 reports it like any other. set-fan and set-alarm both fill the same Thresholds, and at
// most one of them runs.
void AddThresholdPair(CLI::App &command, Thresholds &thresholds, const char *what)
{
    const std::string degrees = " in whole degrees Celsius, 0.." + std::to_string(kMaxDegrees);
    AddParsed(command, "T_ON", "", ParseThreshold, thresholds.t_on,
              std::string("temperature that switches the ") + what + " on" + degrees)
        ->required();
    AddParsed(command, "T_OFF", "", ParseThreshold, thresholds.t_off,
              std::string("temperature that switches the ") + what + " off" + degrees +
                  ", not above T_ON")
        ->required();
    // The lambda keeps a reference to thresholds, so that object must outlive the parse.
    command.callback([&thresholds] {
        if (const Result<void> allowed = ThresholdPairAllowed(thresholds); !allowed)
            throw CLI::ValidationError(allowed.Reason());
    });
}

// One line: what was wrong, and where to read more.
std::string UsageFailure(const CLI::App *, const CLI::Error &error)
{
    // Replaces CLI11's message with a single line and the hint, e.g. "tq735: ...; try 'tq735
    // --help'".
    return "tq735: " + std::string(error.what()) + kHelpHint + "\n";
}

CommandLine Refused(std::ostream &err, const std::string &what)
{
    err << "tq735: " << what << kHelpHint << "\n";
    // No invocation tells the caller to exit at once with the usage code.
    return {std::nullopt, kExitUsage};
}

// What is left over once the subcommands have taken their arguments.
CommandLine LeftOver(const CLI::App &app, std::ostream &err)
{
    // remaining() holds what no option or subcommand took, which allow_extras lets through without
    // an error.
    const std::vector<std::string> rest = app.remaining();
    if (app.get_subcommands().empty()) {
        if (rest.empty())
            return Refused(err, "a command is required");
        // rfind('-', 0) is a prefix test. Text without a leading '-' is taken as a mistyped
        // command, and text with one as an unknown option.
        if (rest.front().rfind('-', 0) != 0)
            return Refused(err, "unknown command '" + rest.front() + "'");
        return Refused(err, "unknown option '" + rest.front() + "'");
    }
    // Once a subcommand has run, anything left is an extra argument, and only the first is named.
    return Refused(err, "unexpected argument '" + rest.front() + "'");
}

// Settings that only make sense together, after every option is read.
Result<void> MqttSettingsAgree(const MqttOptions &mqtt)
{
    // broker is dereferenced unchecked, so this must only be called when a broker was given, as
    // the caller does.
    if (!mqtt.settings.ca_file.empty() && !mqtt.broker->tls)
        return Error{"--mqtt-ca-file needs an mqtts:// URL"};
    if (!mqtt.settings.cert_file.empty() && !mqtt.broker->tls)
        return Error{"--mqtt-cert-file needs an mqtts:// URL"};
    return {};
}

#ifdef _WIN32
// Our own FTD2XX.DLL takes COM and network ports; FTDI's refuses --port
// when it is run.
constexpr const char *kPortName = "PORT";
constexpr const char *kPortHelp =
    "try only this COM port (COMn) or network port (rfc2217://HOST:PORT, tcp://HOST:PORT) with "
    "this system's FTD2XX.DLL over COM ports, no USB converter (repeatable)";

// A name goes into the ';'-separated list as it is; whether it names a COM
// port is for FTD2XX.DLL to say when it is tried.
Result<std::string> ParsePortPath(std::string_view text)
{
    // ';' separates names in the list handed to FTD2XX.DLL, so a name holding one would be split
    // in two.
    if (text.empty() || text.find(';') != std::string_view::npos)
        return Error{"'" + std::string(text) + "' is not a port name without ';'"};
    return std::string(text);
}
#else
constexpr const char *kPortName = "PATH";
constexpr const char *kPortHelp = "try only this serial port, tq735-sim pty or network port "
                                  "(rfc2217://HOST:PORT, tcp://HOST:PORT), no USB converter "
                                  "(repeatable)";

// A path goes into libftd2xx's colon-separated list as it is; a network
// port (SCHEME://HOST:PORT) is checked by libftd2xx when it is chosen.
Result<std::string> ParsePortPath(std::string_view text)
{
    const bool network = text.find("://") != std::string_view::npos;
    if (text.empty() || (!network && text.find(':') != std::string_view::npos))
        return Error{"'" + std::string(text) + "' is not a port path without ':'"};
    return std::string(text);
}
#endif

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv, std::ostream &out,
                             std::ostream &err)
{
    CLI::App app{std::string("Reads and sets a TQ-735 board through the TQ735usb library.\n"
                             "Serial ports to try besides USB converters: ") +
                     kPortsSettingForm,
                 "tq735"};
    app.set_version_flag("--version", std::string("tq735 ") + TQ735_VERSION);
    // At most one subcommand is allowed. Zero is accepted here so that LeftOver can report the
    // missing command in its own words.
    app.require_subcommand(0, 1);
    app.failure_message(UsageFailure);

    Invocation invocation;
    // When its arguments are read, a subcommand's callback stores its Command in invocation.
    // invocation.command's default kRead lasts only until then.
    auto command = [&app, &invocation](const char *name, Command which, const char *description) {
        CLI::App *sub = app.add_subcommand(name, description);
        sub->parse_complete_callback([&invocation, which] { invocation.command = which; });
        return sub;
    };

    // CLI11 takes an empty text for a path that passes. The check has no
    // description of its own, which the help would join to the option's
    // value as "PATH:PATH", a form --port refuses.
    const CLI::Validator port_path(
        [](std::string &path) {
            const Result<std::string> parsed = ParsePortPath(path);
            return parsed ? std::string() : parsed.Reason();
        },
        "", "port path");
    // Each --port given adds one entry to invocation.ports, and the check runs on every value.
    app.add_option("-p,--port", invocation.ports, kPortHelp)
        ->type_name(kPortName)
        ->check(port_path);
    AddJsonFlag(*command("list", Command::kList,
                         "list the devices discovery tries and whether each answers as a TQ-735"),
                invocation);
    AddJsonFlag(*command("info", Command::kInfo, "print the board's information text"), invocation);
    AddJsonFlag(*command("read", Command::kRead,
                         "print the temperatures, fan and alarm with their thresholds, and the "
                         "outputs"),
                invocation);

    CLI::App *set_outs = command("set-outs", Command::kSetOutputs, "switch the outputs");
    AddParsed(*set_outs, "VALUE", "", ParseOutputs, invocation.outputs,
              "0..255 (decimal or 0x-hex; bits 0-5 OUT1..OUT6, bit 6 ENABLE), 'none', or names "
              "such as OUT1,OUT6,ENABLE")
        ->required();

    AddThresholdPair(*command("set-fan", Command::kSetFan, "set the fan's thresholds"),
                     invocation.thresholds, "fan");
    AddThresholdPair(*command("set-alarm", Command::kSetAlarm, "set the alarm's thresholds"),
                     invocation.thresholds, "alarm");

    CLI::App *watch = command("watch", Command::kWatch,
                              "print the temperatures and the fan and alarm states, a line per "
                              "poll, until SIGINT or SIGTERM");
    // The flag is kept so that --format can exclude it, which means --json and --format together
    // are refused.
    CLI::Option *json =
        watch->add_flag("--json", invocation.json, "print JSON lines, as --format jsonl");
    // CheckedTransformer maps each name to its WatchFormat and refuses any other text.
    const std::map<std::string, WatchFormat> formats{
        {"text", WatchFormat::kText}, {"csv", WatchFormat::kCsv}, {"jsonl", WatchFormat::kJsonl}};
    watch->add_option("--format", invocation.format, "text (default), csv with a header, or jsonl")
        ->type_name("FORMAT")
        ->transform(CLI::CheckedTransformer(formats))
        ->excludes(json);
    watch
        ->add_option("--log", invocation.log_path,
                     "also append each line to FILE, written out line by line")
        ->type_name("FILE");
    watch->add_flag("--reconnect", invocation.reconnect,
                    "when the board is lost, say so on stderr, reopen it every interval until it "
                    "answers and carry on");
    AddParsed(*watch, "--interval", "S", ParseInterval, invocation.interval_s,
              "seconds between polls, 0.01 to 3600 (default 1)");
    // count stays empty unless --count is given, and an empty count means polling until a signal.
    AddParsed(*watch, "--count", "N", ParseCount, invocation.count, "stop after N polls (N >= 1)");
    // The file is applied only after the parse, and the help promises that the command line's
    // options win over it.
    std::string config_path;
    watch
        ->add_option("--config", config_path,
                     "read watch's settings from FILE, a NAME = VALUE line each, NAME an option "
                     "without its dashes (interval = 5); the command line's options win")
        ->type_name("FILE");
    watch
        ->add_option("--prometheus", invocation.prometheus_path,
                     "after each poll, replace FILE whole with the values and counts in "
                     "Prometheus' text format, for node_exporter's textfile collector")
        ->type_name("FILE");
    // AddMqttOptions fills mqtt, and its values reach the invocation only when a broker was given.
    MqttOptions mqtt;
    AddMqttOptions(*watch, mqtt);

    // Set after the subcommands are made, so that they do not inherit it:
    // what none of them takes comes back here and is named below.
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // app.exit prints help or the version to out and errors to err through UsageFailure. A
        // zero code means help or the version was asked for.
        const int code = app.exit(error, out, err);
        return {std::nullopt, code == 0 ? kExitOk : kExitUsage};
    }
    // Both cases pass the parse silently, since zero subcommands are allowed and allow_extras
    // keeps leftovers, so they are caught here.
    if (app.get_subcommands().empty() || !app.remaining().empty())
        return LeftOver(app, err);
    if (!config_path.empty()) {
        // A config error is printed as it is, without the help hint that Refused adds.
        const std::string error =
            ApplyWatchConfig(ReadWatchConfig(config_path), config_path, app, *watch);
        if (!error.empty()) {
            err << "tq735: " << error << "\n";
            return {std::nullopt, kExitUsage};
        }
    }
    // On watch, --json means --format jsonl, and excludes keeps the two from being given together.
    if (invocation.command == Command::kWatch && invocation.json)
        invocation.format = WatchFormat::kJsonl;
    if (mqtt.broker) {
        if (const Result<void> agree = MqttSettingsAgree(mqtt); !agree)
            return Refused(err, agree.Reason());
        invocation.mqtt = mqtt.settings;
        // The broker is held apart from the settings in MqttOptions and is put into the copy here.
        invocation.mqtt->broker = *mqtt.broker;
    }
    return {invocation, kExitOk};
}

} // namespace tq735
