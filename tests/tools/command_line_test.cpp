/*
 * Tests ParseCommandLine as the tq735 tool calls it. ParseArguments builds argv with the program
 * name first, captures both output streams and returns them with the result. Valid lines must give
 * the expected Invocation and print nothing. Malformed lines give no invocation, exit with
 * kExitUsage and write one error line ending in a help hint. --version and --help print to out and
 * succeed. The Invocation builders compose expected values, e.g. Json(Watching(1.0, 1)).
 */
#include "command_line.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tq735_version.h"

namespace tq735 {
namespace {

struct Parse {
    std::string out;
    std::string err;
    CommandLine result;
};

Parse ParseArguments(const std::vector<std::string> &arguments)
{
    // argv holds pointers into the caller's strings, which stay alive for the whole call.
    std::vector<const char *> argv{"tq735"};
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    Parse parse;
    // The output streams are read only after the parse, so everything it printed is captured.
    parse.result = ParseCommandLine(int(argv.size()), argv.data(), out, err);
    parse.out = out.str();
    parse.err = err.str();
    return parse;
}

// Every field but command keeps its default, which each expected case relies on for the fields it
// does not set.
Invocation Invoked(Command command)
{
    Invocation invocation;
    invocation.command = command;
    return invocation;
}

Invocation Json(Invocation invocation)
{
    invocation.json = true;
    return invocation;
}

// A set-outs invocation carrying the bits.
Invocation WithOutputs(uint8_t bits)
{
    Invocation invocation = Invoked(Command::kSetOutputs);
    invocation.outputs = bits;
    return invocation;
}

// A set-fan or set-alarm invocation with the on and off degrees.
Invocation WithThresholds(Command command, uint8_t t_on, uint8_t t_off)
{
    Invocation invocation = Invoked(command);
    invocation.thresholds = {t_on, t_off};
    return invocation;
}

// A watch invocation; a null count means no count was given.
Invocation Watching(double interval_s, std::optional<uint64_t> count)
{
    Invocation invocation = Invoked(Command::kWatch);
    invocation.interval_s = interval_s;
    invocation.count = count;
    return invocation;
}

struct ValidCase {
    std::vector<std::string> arguments;
    Invocation expected;
};

// Lets gtest show a failing case by its arguments.
void PrintTo(const ValidCase &valid, std::ostream *out)
{
    *out << testing::PrintToString(valid.arguments);
}

class ValidCommandLine : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidCommandLine, GivesTheInvocation)
{
    const Parse parse = ParseArguments(GetParam().arguments);
    ASSERT_TRUE(parse.result.invocation.has_value()) << parse.err;
    const Invocation &got = *parse.result.invocation;
    const Invocation &expected = GetParam().expected;
    EXPECT_EQ(got.command, expected.command);
    EXPECT_EQ(got.json, expected.json);
    EXPECT_EQ(got.outputs, expected.outputs);
    EXPECT_EQ(got.thresholds.t_on, expected.thresholds.t_on);
    EXPECT_EQ(got.thresholds.t_off, expected.thresholds.t_off);
    // Compared within a few units in the last place, since 0.2 comes from parsing text.
    EXPECT_DOUBLE_EQ(got.interval_s, expected.interval_s);
    EXPECT_EQ(got.count, expected.count);
    // A successful parse prints nothing to either stream.
    EXPECT_TRUE(parse.out.empty());
    EXPECT_TRUE(parse.err.empty());
}

// set-outs takes 0xC0 with bit 7 set, and equal thresholds are allowed. watch defaults to a 1
// second interval with no count, and options take their value either as the next argument or after
// '='.
INSTANTIATE_TEST_SUITE_P(
    Commands, ValidCommandLine,
    testing::Values(ValidCase{{"info"}, Invoked(Command::kInfo)},
                    ValidCase{{"info", "--json"}, Json(Invoked(Command::kInfo))},
                    ValidCase{{"read"}, Invoked(Command::kRead)},
                    ValidCase{{"read", "--json"}, Json(Invoked(Command::kRead))},
                    ValidCase{{"set-outs", "OUT1,ENABLE"}, WithOutputs(0x41)},
                    ValidCase{{"set-outs", "0xC0"}, WithOutputs(0xC0)},
                    ValidCase{{"set-outs", "none"}, WithOutputs(0)},
                    ValidCase{{"set-fan", "50", "45"}, WithThresholds(Command::kSetFan, 50, 45)},
                    ValidCase{{"set-fan", "45", "45"}, WithThresholds(Command::kSetFan, 45, 45)},
                    ValidCase{{"set-alarm", "255", "0"},
                              WithThresholds(Command::kSetAlarm, 255, 0)},
                    ValidCase{{"watch"}, Watching(1.0, std::nullopt)},
                    ValidCase{{"watch", "--interval", "0.2", "--count", "3"}, Watching(0.2, 3)},
                    ValidCase{{"watch", "--count=1", "--json"}, Json(Watching(1.0, 1))}));

class RefusedCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RefusedCommandLine, ExitsWithUsage)
{
    const Parse parse = ParseArguments(GetParam());
    EXPECT_FALSE(parse.result.invocation.has_value());
    EXPECT_EQ(parse.result.exit_code, kExitUsage);
    // One line that says what was wrong and points at the help.
    EXPECT_EQ(parse.err.rfind("tq735: ", 0), 0u) << parse.err;
    // The only newline is the last character, so the message is a single line.
    EXPECT_EQ(parse.err.find('\n'), parse.err.size() - 1) << parse.err;
    const std::string hint = "; try 'tq735 --help'\n";
    // The hint closes that line.
    EXPECT_EQ(parse.err.rfind(hint), parse.err.size() - hint.size()) << parse.err;
    EXPECT_TRUE(parse.out.empty());
}

// Refused: no command or an unknown one, extra or second commands, unknown options, a missing or
// surplus operand, and --json given to set-outs. Also refused are bad or out-of-range degrees,
// T_OFF above T_ON (45 then 50), an unknown format, --json together with --format, an option
// missing its value, and a zero, tiny or negative interval or count.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusedCommandLine,
    testing::Values(
        std::vector<std::string>{}, std::vector<std::string>{"frobnicate"},
        std::vector<std::string>{"read", "extra"}, std::vector<std::string>{"read", "--bogus"},
        std::vector<std::string>{"read", "info"}, std::vector<std::string>{"set-outs"},
        std::vector<std::string>{"set-outs", "OUT9"}, std::vector<std::string>{"set-outs", "256"},
        std::vector<std::string>{"set-outs", "--json", "1"},
        std::vector<std::string>{"set-outs", "1", "2"}, std::vector<std::string>{"set-fan", "50"},
        std::vector<std::string>{"set-fan", "50", "45", "40"},
        std::vector<std::string>{"set-fan", "256", "45"},
        std::vector<std::string>{"set-fan", "-1", "45"},
        std::vector<std::string>{"set-fan", "50.5", "45"},
        std::vector<std::string>{"set-alarm", "55", "5x"},
        std::vector<std::string>{"set-fan", "45", "50"},
        std::vector<std::string>{"set-alarm", "0", "255"}, std::vector<std::string>{"--bogus"},
        std::vector<std::string>{"watch", "--interval", "1e-300"},
        std::vector<std::string>{"watch", "--format", "xml"},
        std::vector<std::string>{"watch", "--json", "--format", "csv"},
        std::vector<std::string>{"watch", "--log"},
        std::vector<std::string>{"watch", "--interval", "0"},
        std::vector<std::string>{"watch", "--interval"},
        std::vector<std::string>{"watch", "--count", "0"},
        std::vector<std::string>{"watch", "--count", "-3"}));

struct NamedRefusal {
    std::vector<std::string> arguments;
    const char *named; // what the message must name, as the user typed it
};

void PrintTo(const NamedRefusal &refusal, std::ostream *out)
{
    *out << testing::PrintToString(refusal.arguments);
}

class RefusalNaming : public testing::TestWithParam<NamedRefusal> {};

TEST_P(RefusalNaming, NamesWhatWasWrong)
{
    const Parse parse = ParseArguments(GetParam().arguments);
    EXPECT_EQ(parse.result.exit_code, kExitUsage);
    // The message quotes the value as typed, e.g. "--interval: '0'".
    EXPECT_NE(parse.err.find(GetParam().named), std::string::npos) << parse.err;
}

// With set-fan 40 50 the message names both values, 50 as T_OFF and 40 as T_ON.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusalNaming,
    testing::Values(NamedRefusal{{"bogus"}, "unknown command 'bogus'"},
                    NamedRefusal{{}, "a command is required"},
                    NamedRefusal{{"watch", "--interval", "0"}, "--interval: '0'"},
                    NamedRefusal{{"watch", "--count", "0"}, "--count: '0'"},
                    NamedRefusal{{"set-fan", "40", "50"}, "T_OFF (50) must not be above T_ON (40)"},
                    NamedRefusal{{"set-alarm", "300", "5"}, "T_ON: '300'"},
                    NamedRefusal{{"set-alarm", "30", "x"}, "T_OFF: 'x'"}));

struct FormatCase {
    std::vector<std::string> arguments;
    // The format the parse must choose.
    WatchFormat format;
};

class WatchFormatChosen : public testing::TestWithParam<FormatCase> {};

TEST_P(WatchFormatChosen, ByFormatOrJson)
{
    const Parse parse = ParseArguments(GetParam().arguments);
    ASSERT_TRUE(parse.result.invocation.has_value()) << parse.err;
    EXPECT_EQ(parse.result.invocation->format, GetParam().format);
}

// With no option the format is text, and --json chooses jsonl just as --format=jsonl does.
INSTANTIATE_TEST_SUITE_P(
    Formats, WatchFormatChosen,
    testing::Values(FormatCase{{"watch"}, WatchFormat::kText},
                    FormatCase{{"watch", "--format", "text"}, WatchFormat::kText},
                    FormatCase{{"watch", "--format", "csv"}, WatchFormat::kCsv},
                    FormatCase{{"watch", "--format=jsonl"}, WatchFormat::kJsonl},
                    FormatCase{{"watch", "--json"}, WatchFormat::kJsonl}));

TEST(CommandLineWatch, TakesALogAndReconnect)
{
    // --log takes the next argument as its path, and --reconnect takes no value.
    const Parse parse = ParseArguments({"watch", "--reconnect", "--log", "day.csv"});
    ASSERT_TRUE(parse.result.invocation.has_value()) << parse.err;
    EXPECT_TRUE(parse.result.invocation->reconnect);
    EXPECT_EQ(parse.result.invocation->log_path, "day.csv");
    // Without the flag, reconnect is false.
    EXPECT_FALSE(ParseArguments({"watch"}).result.invocation->reconnect);
}

#ifdef _WIN32
TEST(CommandLinePorts, ArePassedOnInOrder)
{
    // Ports from -p and --port keep their order and their case as typed.
    const Parse parse = ParseArguments({"-p", "COM7", "--port", "com12", "list"});
    ASSERT_TRUE(parse.result.invocation.has_value()) << parse.err;
    EXPECT_EQ(parse.result.invocation->ports, (std::vector<std::string>{"COM7", "com12"}));
    EXPECT_EQ(parse.result.invocation->command, Command::kList);
}

// A name that would split in the ';'-separated list is refused.
TEST(CommandLinePorts, ANameWithTheListsSeparatorIsRefused)
{
    // An empty name is refused as well.
    for (const char *name : {"COM7;COM8", ""}) {
        const Parse parse = ParseArguments({"--port", name, "read"});
        EXPECT_FALSE(parse.result.invocation.has_value()) << name;
        EXPECT_EQ(parse.result.exit_code, kExitUsage) << name;
    }
}
#else
TEST(CommandLinePorts, ArePassedOnInOrder)
{
    // Any path is passed on as given, not only device files.
    const Parse parse = ParseArguments({"-p", "/dev/ttyUSB1", "--port", "/tmp/sim", "read"});
    ASSERT_TRUE(parse.result.invocation.has_value()) << parse.err;
    EXPECT_EQ(parse.result.invocation->ports,
              (std::vector<std::string>{"/dev/ttyUSB1", "/tmp/sim"}));
}
#endif

TEST(CommandLineVersion, PrintsTheVersionAndSucceeds)
{
    const Parse parse = ParseArguments({"--version"});
    EXPECT_FALSE(parse.result.invocation.has_value());
    EXPECT_EQ(parse.result.exit_code, kExitOk);
    // Exactly the program name, a space, the version and a newline.
    EXPECT_EQ(parse.out, std::string("tq735 ") + TQ735_VERSION + "\n");
    EXPECT_TRUE(parse.err.empty()) << parse.err;
}

class HelpCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HelpCommandLine, PrintsUsageAndSucceeds)
{
    const Parse parse = ParseArguments(GetParam());
    EXPECT_FALSE(parse.result.invocation.has_value());
    EXPECT_EQ(parse.result.exit_code, kExitOk);
    EXPECT_NE(parse.out.find("Usage:"), std::string::npos) << parse.out;
    EXPECT_TRUE(parse.err.empty()) << parse.err;
}

// --help or -h after any command also prints usage and succeeds instead of parsing that command.
INSTANTIATE_TEST_SUITE_P(Everywhere, HelpCommandLine,
                         testing::Values(std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-h"},
                                         std::vector<std::string>{"info", "--help"},
                                         std::vector<std::string>{"read", "--help"},
                                         std::vector<std::string>{"set-outs", "--help"},
                                         std::vector<std::string>{"set-fan", "--help"},
                                         std::vector<std::string>{"set-alarm", "-h"},
                                         std::vector<std::string>{"watch", "--help"}));

TEST(CommandLineHelp, NamesEveryCommand)
{
    const Parse parse = ParseArguments({"--help"});
    for (const char *command : {"info", "read", "set-outs", "set-fan", "set-alarm", "watch"})
        EXPECT_NE(parse.out.find(command), std::string::npos) << command;
}

TEST(CommandLineHelp, WritesThePortListAsThisSystemDoes)
{
    const Parse parse = ParseArguments({"--help"});
#ifdef _WIN32
    // Windows separates the list with ';'.
    EXPECT_NE(parse.out.find("D2XX_PORTS=PORT[;PORT...]"), std::string::npos) << parse.out;
#else
    // Other systems separate the list with ':'.
    EXPECT_NE(parse.out.find("D2XX_PORTS=PATH[:PATH...]"), std::string::npos) << parse.out;
#endif
}

// One port a --port, of each form this system's ports take.
TEST(CommandLineHelp, NamesThePortFormsOfThisSystem)
{
    const Parse parse = ParseArguments({"--help"});
#ifdef _WIN32
    EXPECT_NE(parse.out.find("--port PORT ..."), std::string::npos) << parse.out;
    EXPECT_NE(parse.out.find("COM port (COMn)"), std::string::npos) << parse.out;
#else
    EXPECT_NE(parse.out.find("--port PATH ..."), std::string::npos) << parse.out;
#endif
    // The network port forms are listed on every system.
    EXPECT_NE(parse.out.find("rfc2217://HOST:PORT, tcp://HOST:PORT"), std::string::npos)
        << parse.out;
}

TEST(CommandLineHelp, OfASubcommandNamesItsArguments)
{
    // A subcommand's help names its operands.
    const Parse parse = ParseArguments({"set-fan", "--help"});
    EXPECT_NE(parse.out.find("T_ON"), std::string::npos) << parse.out;
    EXPECT_NE(parse.out.find("T_OFF"), std::string::npos) << parse.out;
}

} // namespace
} // namespace tq735
