/*
 * Builds the simulator's command line with CLI11: each option writes straight into an Options
 * whose defaults are set first, checks refuse bad text before it is stored, and ParseOptions hands
 * back either the filled options or only an exit status. The fault options are made in a loop over
 * the fault kinds, except the stall, which takes a duration in milliseconds and gets its rate from
 * a separate option. A parse that stops for help gives status 0; any other refusal gives 2.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include "tq735_version.h"

namespace tq735sim {

namespace {

// Indexed by fault kind, side by side with kFaultNames: the loop below pairs a name with its help
// by index, so both arrays must keep the kinds' order.
const char *const kFaultHelp[kFaultKinds] = {
    "send no reply (the command is still carried out)",
    "send line noise without FEND before the reply (see --noise-bytes)",
    "send the reply with a wrong CRC",
    "leave out the reply's last byte, so that the host waits for it",
    "send half the reply, wait MS milliseconds, then the rest (see --stall-rate)",
    "pad the reply's data to 255 bytes",
    "answer status 2 (busy) without carrying out the command",
    "send a copy of the reply after it",
};

// CLI11 takes an empty string from a check as acceptance and any other string as the message it
// reports; one byte over kMaxInfoText is refused.
std::string CheckInfo(const std::string &text)
{
    if (text.size() > kMaxInfoText)
        return "the information text has " + std::to_string(text.size()) +
               " bytes; a host takes at most " + std::to_string(kMaxInfoText);
    return {};
}

// A count is digits alone: a sign would wrap an unsigned count or show it
// as a number of hundreds of digits.
std::string CheckCount(const std::string &text)
{
    // "", "-1" and "+3" are refused; "007" passes.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return "'" + text + "' is not a whole number 0 or more";
    return {};
}

// One validator object, so the same count check can be attached to --seed, --faults-after,
// --faults-until and --fault-limit.
const CLI::Validator kCount(CheckCount, "N", "count");

// One line: what was wrong, and where to read more.
std::string UsageFailure(const CLI::App *, const CLI::Error &error)
{
    // Replaces CLI11's longer failure text; CLI11 calls this when it reports a refusal through
    // app.exit below.
    return "tq735-sim: " + std::string(error.what()) + "; try 'tq735-sim --help'\n";
}

} // namespace

ParsedOptions ParseOptions(int argc, char **argv)
{
    // Every default is set before the options are added, because capture_default_str records the
    // value a field holds at that moment for the help text.
    Options options;
    options.info = "TQ-735 simulator " TQ735_VERSION;
    // The stall's rate starts at 1, so that --stall given alone needs no --stall-rate to take
    // effect.
    options.faults.rates[kStall] = 1.0;

    CLI::App app{"Emulates a TQ-735 board behind a pseudo-terminal (or on a serial port).\n"
                 "Prints the path that a host opens alone on the first line of standard output,\n"
                 "then serves until SIGINT or SIGTERM.\n"
                 "Each fault takes a RATE, its probability per reply from 0 to 1, drawn from a\n"
                 "generator seeded by --seed, so that a run repeats exactly.",
                 "tq735-sim"};
    app.set_version_flag("--version", "tq735-sim " TQ735_VERSION);
    app.failure_message(UsageFailure);

    // Kept so that --port can name it in excludes(), and CLI11 then refuses --link and --port
    // together.
    auto *link = app.add_option("--link", options.link,
                                "also make a symbolic link to the pty slave at PATH (removed on "
                                "exit; an existing file that is not a symbolic link is kept)")
                     ->type_name("PATH");
    app.add_option("--port", options.port,
                   "serve on this serial port (38400 baud 8N1, raw) instead of a pty")
        ->type_name("DEVICE")
        ->excludes(link);
    app.add_option("--info", options.info, "the information text the board answers")
        ->type_name("TEXT")
        ->check(CheckInfo)
        ->capture_default_str();
    app.add_option("--ambient", options.ambient, "ambient temperature in degrees Celsius")
        ->type_name("C")
        ->check(CLI::Range(-100.0, 300.0))
        ->capture_default_str();
    app.add_option("--time-scale", options.server.time_scale,
                   "simulated seconds per second of wall-clock time (0 freezes temperatures)")
        ->type_name("X")
        ->check(CLI::Range(0.0, 1e6))
        ->capture_default_str();
    app.add_option("--stats", options.stats,
                   "write the counts of requests, replies and corrupt frames to FILE as JSON "
                   "on exit (the file is made at start)")
        ->type_name("FILE");
    app.add_flag("--trace", options.server.trace,
                 "print each request and reply in hex on stderr, with the UTC time");
    app.add_flag("--console", options.server.console,
                 "read commands on standard input while serving: temp N C, fault KIND RATE, "
                 "state, help");
    app.add_flag("--baud-pace", options.server.baud_pace,
                 "take each byte in and send it out in the time a 38400 baud 8N1 line takes "
                 "(about 260 us): a request is answered once its last byte is in");
    app.add_flag("--echo", options.server.echo,
                 "give the host back every byte it sends as it goes on the line, before the "
                 "reply, as a two-wire RS-485 adapter or a loopback plug does");
    // No default is captured and the range starts at 1, so 0, meaning no converter, comes only
    // from leaving the option out.
    app.add_option("--converter-latency", options.server.converter_latency_ms,
                   "hold replies as the host's USB converter does: a packet shorter than 62 "
                   "bytes reaches the host when this latency timer runs out (default: none)")
        ->type_name("MS")
        ->check(CLI::Range(1u, 255u));
    app.add_option("--seed", options.faults.seed, "seed of the fault generator")
        ->type_name("N")
        ->check(kCount)
        ->capture_default_str();

    // Each fault kind gets its own --NAME RATE option, bound straight to its slot in rates.
    for (int kind = 0; kind < kFaultKinds; ++kind) {
        // The stall is skipped because its option takes milliseconds; its rate is --stall-rate
        // below.
        if (kind == kStall)
            continue;
        app.add_option(std::string("--") + kFaultNames[kind], options.faults.rates[kind],
                       kFaultHelp[kind])
            ->type_name("RATE")
            ->check(CLI::Range(0.0, 1.0));
    }
    // Up to 4096 bytes of noise may be asked for, though a host gives up after 512 bytes without
    // FEND.
    app.add_option("--noise-bytes", options.faults.noise_bytes,
                   "bytes of noise per strike; 0: a random count from 1 to 511, which a host "
                   "still skips (it gives up after 512 bytes without FEND)")
        ->type_name("N")
        ->check(CLI::Range(0u, 4096u))
        ->capture_default_str();
    app.add_option("--stall", options.faults.stall_ms, kFaultHelp[kStall])
        ->type_name("MS")
        ->check(CLI::Range(1u, 60000u));
    app.add_option("--stall-rate", options.faults.rates[kStall], "how often --stall strikes")
        ->type_name("RATE")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--faults-after", options.faults.clean_replies,
                   "send the first N replies free of faults (e.g. to let a host open the board)")
        ->type_name("N")
        ->check(kCount)
        ->capture_default_str();
    // Like --fault-limit, no default is captured: left out, the field keeps the value
    // FaultSettings starts with.
    app.add_option("--faults-until", options.faults.faults_until,
                   "strike none of the replies after the first N; with --faults-after A, "
                   "faults strike only replies A+1 to N")
        ->type_name("N")
        ->check(kCount);
    app.add_option("--fault-limit", options.faults.fault_limit,
                   "strike at most N replies with faults, then answer cleanly (default: no "
                   "limit); with --faults-after 1 --fault-limit 1 exactly the reply after the "
                   "host's open is faulty")
        ->type_name("N")
        ->check(kCount);

    app.footer("The board answers unaddressed requests and those to its own address (0 until set\n"
               "with code 4); it ignores requests to other addresses and requests that fail their\n"
               "CRC or escapes. Every reply goes back under the request's code and address.\n"
               "--stats writes requests, replies, corrupt, other_address and how often each fault\n"
               "struck.");

    try {
        // parse() throws a CLI::ParseError both for mistakes and for a help request.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // Help is a success; every other refusal is a usage error.
        const int status = app.exit(error);
        // app.exit() prints the help or the failure message and returns its status; a nonzero
        // status becomes 2 so that every usage error exits alike.
        return {std::nullopt, status == 0 ? 0 : 2};
    }
    // The options are handed back only after a parse that threw nothing.
    return {options, 0};
}

} // namespace tq735sim
