// The tq735 program against a simulated board on a pseudo-terminal.
#include <csignal>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "simulator_process.h"

namespace tq735test {
namespace {

using nlohmann::json;
using Arguments = std::vector<std::string>;

// Longest wait for the client's first output line or for a row; ReadRowsUntil uses it per line.
constexpr milliseconds kStartLimit{5000};
// Longest wait for a signalled or ended client to finish its output and exit.
constexpr milliseconds kStopLimit{5000};
// The info text the default Simulator reports, and which info, read and list outputs are compared
// against.
const char *const kBoardInfo = "TQ-735 bench board";

// The simulated board the tests talk to, named as the client shows it.
class Simulator : public SimulatorProcess {
public:
    // The default options give the board kBoardInfo. Callers passing their own options repeat
    // --info when they need it, as ReadFailingPartway and WatchReconnect do.
    explicit Simulator(const Arguments &options = {"--info", kBoardInfo})
        : SimulatorProcess(options)
    {
    }

    // SIGTERM, then what it counted; null when it did not stop cleanly.
    json Stop() { return SimulatorProcess::Stop() == 0 ? Stats() : json(nullptr); }
};

// Puts TQ735_PATH in front of the arguments so the vector is a whole command line for Run or
// ChildProcess.
Arguments Tool(const Arguments &arguments)
{
    Arguments command{TQ735_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The ports value is passed through to Run. The NoBoard cases treat it as D2XX_PORTS, with nullopt
// meaning unset.
RunResult Tq735(const Arguments &arguments, const std::optional<std::string> &ports)
{
    return Run(Tool(arguments), ports);
}

// The program under a locale of its own.
Arguments InLocale(const char *locale, const Arguments &command)
{
    // Prefixing with env and LC_ALL sets the locale for this one command. LC_ALL takes precedence
    // over any LANG or LC_* the test runner has.
    Arguments in_locale{"/usr/bin/env", std::string("LC_ALL=") + locale};
    in_locale.insert(in_locale.end(), command.begin(), command.end());
    return in_locale;
}

bool IsByte(const json &value)
{
    // Negative numbers and floats are not unsigned in nlohmann's JSON, so they fail here just as
    // values above 255 do.
    return value.is_number_unsigned() && value.get<unsigned>() <= 255;
}

using Names = std::set<std::string>;

// Collects the key names so tests can compare the exact set and catch both extra and missing
// fields.
Names Keys(const json &object)
{
    Names keys;
    for (const auto &item : object.items())
        keys.insert(item.key());
    return keys;
}

class ToolWithBoard : public testing::Test {
protected:
    // An empty pty path means the simulator did not start. Failing in SetUp stops the test body
    // from running against no port.
    void SetUp() override { ASSERT_FALSE(board_.Pty().empty()) << "tq735-sim did not start"; }

    // Hides the free Tq735 so every call in the fixture goes to this test's own board.
    RunResult Tq735(const Arguments &arguments)
    {
        return tq735test::Tq735(arguments, board_.Pty());
    }

    // The state as read --json gives it; null when that failed.
    json ReadState()
    {
        const RunResult read = Tq735({"read", "--json"});
        EXPECT_EQ(read.exit_code, 0) << read.err;
        // With exceptions off, unparsable output gives a discarded value instead of throwing, so
        // callers fail on comparisons rather than crash.
        return json::parse(read.out, nullptr, false);
    }

    // Constructed anew for each test with the default options, so each test starts from a fresh
    // board.
    Simulator board_;
};

TEST_F(ToolWithBoard, ReadJsonHoldsEveryValueOfTheBoard)
{
    const RunResult read = Tq735({"read", "--json"});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_TRUE(read.err.empty()) << read.err;
    // The first newline must be the last character, so the JSON is printed as one line.
    ASSERT_EQ(read.out.find('\n'), read.out.size() - 1) << "one line: " << read.out;
    const json state = json::parse(read.out, nullptr, false);
    ASSERT_TRUE(state.is_object()) << read.out;

    // Comparing whole key sets makes any added or dropped field fail, not only a missing one.
    EXPECT_EQ(Keys(state), (Names{"alarm", "fan", "info", "outputs", "state", "temperatures"}));
    EXPECT_EQ(Keys(state["temperatures"]), (Names{"th1", "th2", "th3", "th4"}));
    EXPECT_EQ(Keys(state["fan"]), (Names{"on", "t_off", "t_on"}));
    EXPECT_EQ(Keys(state["alarm"]), (Names{"on", "t_off", "t_on"}));
    EXPECT_EQ(Keys(state["outputs"]),
              (Names{"ENABLE", "OUT1", "OUT2", "OUT3", "OUT4", "OUT5", "OUT6", "value"}));
    EXPECT_EQ(state["info"], kBoardInfo);
    for (const char *th : {"th1", "th2", "th3", "th4"})
        EXPECT_TRUE(IsByte(state["temperatures"][th])) << th << ": " << read.out;
    ASSERT_TRUE(IsByte(state["state"])) << read.out;
    // Bit 0 of state is the fan and bit 1 the alarm. For example, state 2 means only the alarm is
    // on, and 3 means both are on.
    const unsigned bits = state["state"];
    EXPECT_EQ(state["fan"]["on"], (bits & 1) != 0);
    EXPECT_EQ(state["alarm"]["on"], (bits & 2) != 0);
    for (const char *which : {"fan", "alarm"}) {
        EXPECT_TRUE(IsByte(state[which]["t_on"])) << which << ": " << read.out;
        EXPECT_TRUE(IsByte(state[which]["t_off"])) << which << ": " << read.out;
    }
    ASSERT_TRUE(IsByte(state["outputs"]["value"])) << read.out;
    // Bit i of the value maps to names[i]: bits 0 to 5 are OUT1 to OUT6 and bit 6 is ENABLE. For
    // example, 0x42 sets bits 1 and 6, so OUT2 and ENABLE. Bit 7 has no name.
    const unsigned outputs = state["outputs"]["value"];
    const char *const names[] = {"OUT1", "OUT2", "OUT3", "OUT4", "OUT5", "OUT6", "ENABLE"};
    for (unsigned bit = 0; bit < 7; ++bit)
        EXPECT_EQ(state["outputs"][names[bit]], (outputs >> bit & 1) != 0) << names[bit];
}

TEST_F(ToolWithBoard, ReadTextAgreesWithTheJson)
{
    const json state = ReadState();
    // The JSON read comes first, so the text read under C.UTF-8 must report the same thresholds
    // the JSON gave.
    const RunResult read = tq735test::Run(InLocale("C.UTF-8", Tool({"read"})), board_.Pty());
    ASSERT_EQ(read.exit_code, 0) << read.err;
    // For example, t_on 60 and t_off 40 build "(on at 60 °C, off at 40 °C)", with the UTF-8 degree
    // sign the text uses in this locale.
    const std::string fan = "(on at " + std::to_string(state["fan"]["t_on"].get<int>()) +
                            " \u00B0C, off at " + std::to_string(state["fan"]["t_off"].get<int>()) +
                            " \u00B0C)";
    EXPECT_NE(read.out.find(std::string("Board   ") + kBoardInfo + "\n"), std::string::npos)
        << read.out;
    EXPECT_NE(read.out.find(fan), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("TH4 "), std::string::npos) << read.out;
}

TEST_F(ToolWithBoard, TextIsPlainAsciiOutsideAUtf8Locale)
{
    // Both the one-shot read and a single-poll watch must obey the locale. The --count 1 makes
    // watch end by itself.
    for (const Arguments &command : {Arguments{"read"}, Arguments{"watch", "--count", "1"}}) {
        const RunResult run = tq735test::Run(InLocale("C", Tool(command)), board_.Pty());
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("TH1 "), std::string::npos) << run.out;
        // Under the C locale no degree-sign bytes may appear, and the unit after each number
        // becomes a plain C.
        EXPECT_EQ(run.out.find("\u00B0"), std::string::npos) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(TH4 \d+ C)"))) << run.out;
    }
}

TEST_F(ToolWithBoard, D2xxTraceLogsEachCallWithItsBytesAndStatus)
{
    // Runs the program directly through env with D2XX_TRACE=1 rather than through Tool, so the
    // trace variable is set only for this run.
    const RunResult run =
        tq735test::Run({"/usr/bin/env", "D2XX_TRACE=1", TQ735_PATH, "info"}, board_.Pty());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kBoardInfo) + "\n");
    // The expected calls for info, in the order listed: list, open, set 38400 baud, write four
    // bytes, read one, and close. Handles match any hex value, and the $ makes the close line end
    // the stream.
    for (const char *line : {
             R"(d2xx: FT_ListDevices\(flags 0x80000000, count 1\) = 0 FT_OK\n)",
             R"(d2xx: FT_Open\(0, handle 0x[0-9a-f]+\) = 0 FT_OK\n)",
             R"(d2xx: FT_SetBaudRate\(0x[0-9a-f]+, 38400\) = 0 FT_OK\n)",
             R"(d2xx: FT_Write\(0x[0-9a-f]+, 4 of 4\) = 0 FT_OK: c0 03 00 eb\n)",
             R"(d2xx: FT_Read\(0x[0-9a-f]+, 1 of 1\) = 0 FT_OK: c0\n)",
             R"(d2xx: FT_Close\(0x[0-9a-f]+\) = 0 FT_OK\n$)",
         })
        EXPECT_TRUE(std::regex_search(run.err, std::regex(line))) << line << "\n" << run.err;
    // Walks each newline-ended line of stderr and requires the d2xx prefix, so tracing adds no
    // other text. Text after the last newline is not visited.
    for (size_t start = 0, end; (end = run.err.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_EQ(run.err.compare(start, 6, "d2xx: "), 0) << run.err.substr(start, end - start);
}

TEST_F(ToolWithBoard, InfoPrintsTheBoardsText)
{
    const RunResult text = Tq735({"info"});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, std::string(kBoardInfo) + "\n");
    const RunResult json_text = Tq735({"info", "--json"});
    EXPECT_EQ(json_text.exit_code, 0) << json_text.err;
    // Parsing and comparing whole objects means "info" must be the only key.
    EXPECT_EQ(json::parse(json_text.out, nullptr, false), json({{"info", kBoardInfo}}));
}

struct RoundTrip {
    std::vector<Arguments> settings;
    // Each pair is a JSON pointer into read --json output and the value expected there.
    std::vector<std::pair<const char *, json>> expected; // JSON pointer and value
};

// Gives googletest a short name for the parameter in failure output, showing only the commands
// run.
void PrintTo(const RoundTrip &round_trip, std::ostream *out)
{
    *out << testing::PrintToString(round_trip.settings);
}

class SettingsRoundTrip : public ToolWithBoard, public testing::WithParamInterface<RoundTrip> {};

TEST_P(SettingsRoundTrip, ReadBackWhatWasSet)
{
    // Settings run in order, each in its own client run. ASSERT stops at the first one that fails
    // or prints anything, since later checks would be meaningless.
    for (const Arguments &setting : GetParam().settings) {
        const RunResult set = Tq735(setting);
        ASSERT_EQ(set.exit_code, 0) << set.err;
        EXPECT_TRUE(set.out.empty()) << set.out;
        EXPECT_TRUE(set.err.empty()) << set.err;
    }
    const json state = ReadState();
    for (const auto &[pointer, value] : GetParam().expected)
        EXPECT_EQ(state.value(json::json_pointer(pointer), json()), value) << pointer;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsRoundTrip,
    testing::Values(
        RoundTrip{{{"set-outs", "OUT2,enable"}},
                  {{"/outputs/value", 0x42},
                   {"/outputs/OUT1", false},
                   {"/outputs/OUT2", true},
                   {"/outputs/ENABLE", true}}},
        RoundTrip{{{"set-outs", "0x80"}}, {{"/outputs/value", 0x80}, {"/outputs/ENABLE", false}}},
        RoundTrip{{{"set-outs", "255"}, {"set-outs", "none"}}, {{"/outputs/value", 0}}},
        RoundTrip{{{"set-fan", "60", "40"}}, {{"/fan/t_on", 60}, {"/fan/t_off", 40}}},
        RoundTrip{{{"set-alarm", "255", "0"}}, {{"/alarm/t_on", 255}, {"/alarm/t_off", 0}}},
        RoundTrip{
            {{"set-fan", "70", "65"}, {"set-alarm", "80", "75"}},
            {{"/fan/t_on", 70}, {"/fan/t_off", 65}, {"/alarm/t_on", 80}, {"/alarm/t_off", 75}}}));

struct Refusal {
    Arguments setting;
    // The message text between "tq735: " and the pointer to help.
    const char *error;
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << testing::PrintToString(refusal.setting);
}

class PairRefusal : public ToolWithBoard, public testing::WithParamInterface<Refusal> {};

TEST_P(PairRefusal, IsCheckedHereAndChangesNothing)
{
    // The state is read before and after the refusal, through the same board, so any threshold
    // change would show.
    const json before = ReadState();
    const RunResult set = Tq735(GetParam().setting);
    // Exit 2 marks a usage error, as in ToolUsage, as opposed to 1 for a board or IO failure.
    EXPECT_EQ(set.exit_code, 2);
    EXPECT_EQ(set.err, std::string("tq735: ") + GetParam().error + "; try 'tq735 --help'\n");
    EXPECT_TRUE(set.out.empty()) << set.out;
    const json after = ReadState();
    // The defaults differ, -1 against -2. So a threshold missing from both reads fails instead of
    // comparing equal.
    EXPECT_EQ(after["fan"].value("t_on", -1), before["fan"].value("t_on", -2));
    EXPECT_EQ(after["fan"].value("t_off", -1), before["fan"].value("t_off", -2));
    EXPECT_EQ(after["alarm"].value("t_on", -1), before["alarm"].value("t_on", -2));
    EXPECT_EQ(after["alarm"].value("t_off", -1), before["alarm"].value("t_off", -2));
}

INSTANTIATE_TEST_SUITE_P(
    OffAboveOn, PairRefusal,
    testing::Values(Refusal{{"set-fan", "40", "60"}, "T_OFF (60) must not be above T_ON (40)"},
                    Refusal{{"set-alarm", "50", "55"}, "T_OFF (55) must not be above T_ON (50)"}));

TEST(ToolUsage, IsRefusedBeforeAnythingIsSent)
{
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    // Each case is wrong in a different way: no command, an unknown command or option, a missing
    // or extra operand, an unknown output, values out of byte range or not whole numbers, off
    // above on, and watch intervals or counts too small.
    const std::vector<Arguments> refused = {
        {},
        {"reboot"},
        {"read", "--bogus"},
        {"set-outs"},
        {"set-outs", "OUT7"},
        {"set-outs", "256"},
        {"set-fan", "50"},
        {"set-fan", "256", "45"},
        {"set-fan", "-1", "45"},
        {"set-alarm", "55", "50.5"},
        {"set-alarm", "55", "50x"},
        {"set-fan", "40", "60"},
        {"watch", "--interval", "0"},
        {"watch", "--interval", "0.005"},
        {"watch", "--count", "0"},
    };
    for (const Arguments &arguments : refused) {
        const RunResult run = Tq735(arguments, board.Pty());
        // Every refusal must exit 2 whatever the fault in the arguments.
        EXPECT_EQ(run.exit_code, 2) << testing::PrintToString(arguments);
        // One line, and a pointer to the help rather than the whole of it.
        EXPECT_EQ(run.err.rfind("tq735: ", 0), 0u) << run.err;
        // The only newline is the final character, so the refusal is exactly one line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find("try 'tq735 --help'"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // Stop returns the counts only after a clean exit. Zero requests shows the client refused
    // before sending anything to the port.
    const json stats = board.Stop();
    ASSERT_TRUE(stats.is_object());
    EXPECT_EQ(stats.value("requests", -1), 0);
}

TEST(ToolUsage, AnUnknownCommandIsNamed)
{
    // The port cannot exist, so naming the command happens before any port is tried.
    const RunResult run = Tq735({"bogus"}, "/nonexistent/tq735-port");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tq735: unknown command 'bogus'; try 'tq735 --help'\n");
}

TEST(ToolUsage, VersionSucceedsWithoutABoard)
{
    const RunResult run = Tq735({"--version"}, "/nonexistent/tq735-port");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The whole output must be exactly one line with three dot-separated numbers.
    EXPECT_TRUE(std::regex_match(run.out, std::regex(R"(tq735 \d+\.\d+\.\d+\n)"))) << run.out;
}

TEST(ToolUsage, HelpSucceedsWithoutABoard)
{
    // Both the top-level help and a command's own help must work with no board present.
    for (const Arguments &arguments : std::vector<Arguments>{{"--help"}, {"watch", "--help"}}) {
        const RunResult run = Tq735(arguments, "/nonexistent/tq735-port");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
    }
}

TEST(ToolStats, ACommandReachesTheBoard)
{
    // The counterpart of the test above: the simulator does count requests.
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    EXPECT_EQ(Tq735({"info"}, board.Pty()).exit_code, 0);
    const json stats = board.Stop();
    ASSERT_TRUE(stats.is_object());
    // "At least" leaves room for more requests than the two named.
    EXPECT_GE(stats.value("requests", 0), 2) << "the identity query and the info request";
}

struct PartialRead {
    // Kept as text, because it is passed straight into the simulator's argument list.
    const char *clean_replies; // replies before the fault strikes
    const char *fault;
    // The client's expected message, without the "tq735: " prefix or the newline.
    const char *error;
};

// Names the case by fault and position in failure output.
void PrintTo(const PartialRead &partial, std::ostream *out)
{
    *out << partial.fault << " after " << partial.clean_replies << " replies";
}

class ReadFailingPartway : public testing::TestWithParam<PartialRead> {};

TEST_P(ReadFailingPartway, PrintsNothingAndFails)
{
    for (const Arguments &read : {Arguments{"read", "--json"}, Arguments{"read"}}) {
        // A new simulator for each form of read, so each run meets the fault at the same reply.
        Simulator board({"--info", kBoardInfo, "--faults-after", GetParam().clean_replies,
                         GetParam().fault, "1"});
        ASSERT_FALSE(board.Pty().empty());
        const RunResult run = Tq735(read, board.Pty());
        // Exit 1 together with empty stdout shows the client prints nothing until every value has
        // been read.
        EXPECT_EQ(run.exit_code, 1) << testing::PrintToString(read);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err, std::string("tq735: ") + GetParam().error + "\n");
    }
}

// One reply opens the board and one answers the information request; the
// fault strikes one of the four requests that follow.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFailingPartway,
    testing::Values(PartialRead{"2", "--busy", "Get temp. error: device busy."},
                    PartialRead{"3", "--busy", "Get fan error: device busy."},
                    PartialRead{"4", "--busy", "Get alarm error: device busy."},
                    PartialRead{"5", "--busy", "Get outs error: device busy."},
                    PartialRead{"3", "--silent", "IO error: device not responding."},
                    PartialRead{"4", "--bad-crc", "IO error: device not responding."}));

std::vector<json> JsonLines(const std::string &text)
{
    std::vector<json> lines;
    size_t start = 0;
    // Splits at each newline and parses each piece without exceptions. A bad line becomes a
    // discarded value, which is_object rejects.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(json::parse(text.substr(start, end - start), nullptr, false));
    // If text remains after the last newline, start stops short of the end and this check fails.
    EXPECT_EQ(start, text.size()) << "output ends in a whole line";
    return lines;
}

// UTC time with exactly three fractional digits and a Z.
const std::regex kIsoTime{R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"};

TEST_F(ToolWithBoard, WatchPrintsOneJsonObjectPerPoll)
{
    // A count of 3 lets the watch end by itself after three polls.
    const RunResult watch = Tq735({"watch", "--json", "--interval", "0.1", "--count", "3"});
    ASSERT_EQ(watch.exit_code, 0) << watch.err;
    const std::vector<json> polls = JsonLines(watch.out);
    ASSERT_EQ(polls.size(), 3u) << watch.out;
    for (const json &poll : polls) {
        ASSERT_TRUE(poll.is_object()) << watch.out;
        EXPECT_TRUE(std::regex_match(poll.value("time", ""), kIsoTime)) << poll;
        for (const char *th : {"th1", "th2", "th3", "th4"})
            EXPECT_TRUE(IsByte(poll["temperatures"][th])) << poll;
        ASSERT_TRUE(IsByte(poll["state"])) << poll;
        const unsigned bits = poll["state"];
        EXPECT_EQ(poll["fan"]["on"], (bits & 1) != 0);
        EXPECT_EQ(poll["alarm"]["on"], (bits & 2) != 0);
    }
    // The fixed-width ISO form sorts as text in time order, so a plain string comparison checks
    // that time advanced.
    EXPECT_LT(polls[0].value("time", ""), polls[2].value("time", "")) << watch.out;
}

TEST_F(ToolWithBoard, WatchPrintsALinePerPoll)
{
    const RunResult watch = tq735test::Run(
        InLocale("C.UTF-8", Tool({"watch", "--interval", "0.05", "--count", "2"})), board_.Pty());
    ASSERT_EQ(watch.exit_code, 0) << watch.err;
    // The degree sign is a UTF-8 literal here, which is why the command runs under C.UTF-8.
    const std::regex line{R"((\S+)  TH1 \d+ °C  TH2 \d+ °C  TH3 \d+ °C  TH4 \d+ °C)"
                          R"(  fan (ON|OFF)  alarm (ON|OFF)\n)"};
    size_t lines = 0;
    // Counts lines that match, not lines in the output. The exact count of 2 then also rejects
    // missing or malformed lines.
    for (std::sregex_iterator match(watch.out.begin(), watch.out.end(), line), end; match != end;
         ++match) {
        EXPECT_TRUE(std::regex_match((*match)[1].str(), kIsoTime)) << (*match)[1];
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << watch.out;
}

// The parameter is the signal number sent to the running watch.
class WatchStoppedBy : public ToolWithBoard, public testing::WithParamInterface<int> {};

TEST_P(WatchStoppedBy, ExitsCleanlyAndLeavesTheBoardUsable)
{
    // No --count, so only the signal ends this watch.
    ChildProcess watch(Tool({"watch", "--json", "--interval", "0.1"}), board_.Pty());
    ASSERT_TRUE(watch.Started());
    // Waiting for two polls makes sure the signal arrives while the watch is polling, not during
    // startup.
    for (int poll = 0; poll < 2; ++poll) {
        const auto line = watch.ReadLine(kStartLimit);
        ASSERT_TRUE(line.has_value()) << watch.StandardError();
        EXPECT_TRUE(json::parse(*line, nullptr, false).is_object()) << *line;
    }
    watch.Signal(GetParam());
    // Drains stdout before waiting, so every line printed after the signal is collected and
    // checked.
    const std::string rest = watch.ReadToEnd(kStopLimit);
    EXPECT_EQ(watch.Wait(kStopLimit), 0) << watch.StandardError();
    // The closing summary goes to stderr. Zero failures and reconnects are expected, since the
    // board never went away.
    EXPECT_TRUE(std::regex_match(watch.StandardError(),
                                 std::regex(R"(tq735: \d+ polls, 0 failed, 0 reconnects\n)")))
        << watch.StandardError();
    for (const json &poll : JsonLines(rest))
        EXPECT_TRUE(poll.is_object());
    // A new client reaching the board afterwards shows the stopped watch released the port.
    EXPECT_EQ(Tq735({"info"}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, WatchStoppedBy, testing::Values(SIGINT, SIGTERM));

TEST_F(ToolWithBoard, WatchFailsWhenTheBoardGoes)
{
    ChildProcess watch(Tool({"watch", "--interval", "0.1"}), board_.Pty());
    // Waits for one poll so the board goes away while the watch is running.
    ASSERT_TRUE(watch.ReadLine(kStartLimit).has_value()) << watch.StandardError();
    board_.Stop();
    watch.ReadToEnd(kStopLimit);
    // Without --reconnect, the lost board ends the watch with failure after one IO error line.
    EXPECT_EQ(watch.Wait(kStopLimit), 1);
    EXPECT_EQ(watch.StandardError(), "tq735: IO error: device not responding.\n");
}

TEST_F(ToolWithBoard, WatchEndsQuietlyWhenItsReaderGoes)
{
    ChildProcess watch(Tool({"watch", "--interval", "0.05"}), board_.Pty());
    ASSERT_TRUE(watch.ReadLine(kStartLimit).has_value()) << watch.StandardError();
    // Closing the reading end makes the watch's next write fail. It must end with status 0 and
    // write nothing to stderr.
    watch.CloseOutput();
    EXPECT_EQ(watch.Wait(kStopLimit), 0);
    EXPECT_EQ(watch.StandardError(), "");
    EXPECT_EQ(Tq735({"info"}).exit_code, 0) << "the board can be opened again";
}

// One CSV row of watch: the time, then either eleven numbers and no error
// or eleven empty fields and the error.
enum class CsvRow { kReading, kError, kMalformed };

CsvRow RowKind(const std::string &line)
{
    // Starts with one empty field and opens a new one at each comma, so n commas give n+1 fields.
    // Quoting is not handled, so error text with a comma would miscount.
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    // Thirteen fields are required: the time, eleven values and the error.
    if (fields.size() != 13 || !std::regex_match(fields[0], kIsoTime))
        return CsvRow::kMalformed;
    // One to three digits, so a value in byte range. Signs, fractions and empty values do not
    // match.
    const std::regex number{R"(\d{1,3})"};
    bool all_numbers = true;
    bool all_empty = true;
    for (size_t i = 1; i < 12; ++i) {
        all_numbers = all_numbers && std::regex_match(fields[i], number);
        all_empty = all_empty && fields[i].empty();
    }
    // A row mixing numbers and empty fields, or values together with an error, matches neither
    // test and falls through to kMalformed.
    if (all_numbers && fields[12].empty())
        return CsvRow::kReading;
    if (all_empty && !fields[12].empty())
        return CsvRow::kError;
    return CsvRow::kMalformed;
}

// Reads rows until one of `kind` has come; false when the output ended first.
bool ReadRowsUntil(ChildProcess &watch, CsvRow kind, std::vector<std::string> &rows)
{
    // ReadLine gives no value at end of output or after kStartLimit, which ends the loop with
    // false. Every line read is kept in rows, whatever its kind.
    while (const auto line = watch.ReadLine(kStartLimit)) {
        rows.push_back(*line);
        if (RowKind(*line) == kind)
            return true;
    }
    return false;
}

// On an instant line and on one at 38400 baud's pace.
class WatchReconnect : public testing::TestWithParam<Arguments> {};

TEST_P(WatchReconnect, RidesOutABoardRestartedOnItsLinkWithErrorRows)
{
    ScratchDir dir;
    // The simulator keeps this path linked to its current pty. The client opens the link, so a
    // restarted board is found at the same name.
    const std::string link = dir.Path("board");
    Arguments board_options = {"--info", kBoardInfo, "--link", link};
    board_options.insert(board_options.end(), GetParam().begin(), GetParam().end());
    // Held in an optional so the board can be killed and a new one built in the same place.
    std::optional<Simulator> board(std::in_place, board_options);
    ASSERT_FALSE(board->Pty().empty());
    // Ports are passed as nullopt, so the client knows only the link given with --port.
    ChildProcess watch(Tool({"--port", link, "watch", "--format", "csv", "--reconnect",
                             "--interval", "0.05", "--log", dir.Path("log.csv")}),
                       std::nullopt);
    const auto header = watch.ReadLine(kStartLimit);
    ASSERT_TRUE(header.has_value()) << watch.StandardError();
    // Thirteen columns, matching the field count RowKind requires.
    EXPECT_EQ(*header + "\n", "time,th1,th2,th3,th4,state,fan_on,fan_t_on,fan_t_off,alarm_on,"
                              "alarm_t_on,alarm_t_off,error\n");
    std::vector<std::string> rows;
    ASSERT_TRUE(ReadRowsUntil(watch, CsvRow::kReading, rows)) << watch.StandardError();

    // Qualified because Simulator::Stop hides the base method. SIGKILL makes the board vanish
    // without an orderly stop.
    board->SimulatorProcess::Stop(SIGKILL);
    // At least one error row must appear once the board is gone.
    ASSERT_TRUE(ReadRowsUntil(watch, CsvRow::kError, rows)) << watch.StandardError();
    ASSERT_TRUE(ReadRowsUntil(watch, CsvRow::kError, rows)) << "one row per poll while it is gone";
    // emplace destroys the killed simulator's object before building the new one on the same link.
    board.emplace(board_options);
    ASSERT_FALSE(board->Pty().empty());
    // A reading row after the error rows shows the watch reconnected on its own.
    ASSERT_TRUE(ReadRowsUntil(watch, CsvRow::kReading, rows)) << watch.StandardError();

    // SIGINT ends the watch, and its last rows are gathered from the rest of the output.
    watch.Signal(SIGINT);
    const std::string rest = watch.ReadToEnd(kStopLimit);
    EXPECT_EQ(watch.Wait(kStopLimit), 0) << watch.StandardError();
    for (size_t start = 0, end; (end = rest.find('\n', start)) != std::string::npos;
         start = end + 1)
        rows.push_back(rest.substr(start, end - start));
    // Every row seen, before and after the restart, must be a whole reading or a whole error row.
    for (const std::string &row : rows)
        EXPECT_NE(RowKind(row), CsvRow::kMalformed) << row;

    const std::string err = watch.StandardError();
    // The lost-board and answers-again messages each carry a UTC time. The summary must be the
    // last line and count exactly one reconnect.
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(tq735: \S+Z lost the board: .+\n)"))) << err;
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(tq735: \S+Z the board answers again\n)")))
        << err;
    EXPECT_TRUE(
        std::regex_search(err, std::regex(R"(tq735: \d+ polls, \d+ failed, 1 reconnects\n$)")))
        << err;

    // The log holds the same lines, each written out as it came.
    std::ifstream log(dir.Path("log.csv"));
    // Reads the whole log file as bytes, without splitting it into lines.
    std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The log must equal stdout line for line: the header and then every row in the order shown.
    std::string shown = *header + "\n";
    for (const std::string &row : rows)
        shown += row + "\n";
    EXPECT_EQ(logged, shown);
}

// An empty list for the instant line; --baud-pace for the paced one.
INSTANTIATE_TEST_SUITE_P(Lines, WatchReconnect,
                         testing::Values(Arguments{}, Arguments{"--baud-pace"}));

TEST(WatchLog, AppendsWithOneHeader)
{
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    ScratchDir dir;
    const std::string log = dir.Path("log.csv");
    // Two runs write to the same log file, one after the other.
    for (int run = 0; run < 2; ++run) {
        const RunResult watch =
            Tq735({"watch", "--format", "csv", "--count", "2", "--interval", "0.01", "--log", log},
                  board.Pty());
        ASSERT_EQ(watch.exit_code, 0) << watch.err;
    }
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Five lines: one header and two rows from each run. The second run appends without writing
    // the header again.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("time,th1,", 0), 0u) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(RowKind(lines[i]), CsvRow::kReading) << lines[i];
}

TEST(WatchLog, ALogThatCannotBeOpenedIsAFailureBeforeAnyPoll)
{
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    // The directory does not exist, so opening the log fails.
    const RunResult watch =
        Tq735({"watch", "--count", "1", "--log", "/nonexistent/dir/log.csv"}, board.Pty());
    // Exit 1 with empty stdout shows the log is opened before the first poll is printed.
    EXPECT_EQ(watch.exit_code, 1);
    EXPECT_TRUE(watch.out.empty()) << watch.out;
    EXPECT_EQ(watch.err.rfind("tq735: cannot open the log /nonexistent/dir/log.csv: ", 0), 0u)
        << watch.err;
}

TEST(WatchLog, ALogThatCannotBeWrittenNamesItselfAndTheReason)
{
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    // /dev/full opens, but writes fail with ENOSPC, and the message gives the system's text for
    // that error.
    const RunResult watch = Tq735({"watch", "--count", "1", "--log", "/dev/full"}, board.Pty());
    EXPECT_EQ(watch.exit_code, 1);
    EXPECT_EQ(watch.err, "tq735: cannot write the log /dev/full: No space left on device\n");
}

// The output's reader goes away (watch | head): the watch ends at its next
// line with success and says nothing, as on SIGPIPE; an output that cannot
// be written is a failure that says why.
TEST(WatchOutput, AReaderThatGoesAwayEndsTheWatchQuietly)
{
    // The command runs through bash. When programs run only under an emulator, the shell cannot
    // start the client, so the test is skipped.
    if (tq735test::ProgramsRunUnderEmulator())
        GTEST_SKIP() << "a shell starts the client, which runs only under the emulator here";
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    // bash sets $0 to TQ735_PATH, the argument after the script. head exits after one line, and
    // PIPESTATUS[0] reports the watch's exit status, not head's.
    const RunResult run = tq735test::Run(
        {"/bin/bash", "-c",
         "\"$0\" watch --interval 0.01 | head -n 1 >/dev/null; echo \"watch ${PIPESTATUS[0]}\"",
         TQ735_PATH},
        board.Pty());
    // Status 0 with empty stderr is the quiet end this test requires.
    EXPECT_EQ(run.out, "watch 0\n");
    EXPECT_EQ(run.err, "");
}

TEST(WatchOutput, AnOutputThatCannotBeWrittenIsAFailure)
{
    if (tq735test::ProgramsRunUnderEmulator())
        GTEST_SKIP() << "a shell starts the client, which runs only under the emulator here";
    Simulator board;
    ASSERT_FALSE(board.Pty().empty());
    // Every kind of output writer is covered: watch text, watch CSV, read and info.
    for (const char *command :
         {"watch --count 1", "watch --count 1 --format csv", "read", "info"}) {
        const RunResult run = tq735test::Run(
            {"/bin/bash", "-c", "\"$0\" " + std::string(command) + " >/dev/full", TQ735_PATH},
            board.Pty());
        EXPECT_EQ(run.exit_code, 1) << command;
        // The same message for every command, naming the output and the system's reason.
        EXPECT_EQ(run.err, "tq735: cannot write the output: No space left on device\n") << command;
    }
}

TEST_F(ToolWithBoard, WatchWithoutReconnectEndsAtTheFirstFailedPollWithAnErrorRecord)
{
    // jsonl writes one JSON object per line.
    ChildProcess watch(Tool({"watch", "--format", "jsonl", "--interval", "0.05"}), board_.Pty());
    ASSERT_TRUE(watch.ReadLine(kStartLimit).has_value()) << watch.StandardError();
    board_.Stop();
    // Parses the lines written after the board was stopped.
    const std::vector<json> rest = JsonLines(watch.ReadToEnd(kStopLimit));
    EXPECT_EQ(watch.Wait(kStopLimit), 1);
    ASSERT_FALSE(rest.empty());
    // Without --reconnect, the last record carries the error and its time, and the watch then
    // exits 1.
    EXPECT_EQ(rest.back().value("error", ""), "IO error: device not responding.") << rest.back();
    EXPECT_TRUE(std::regex_match(rest.back().value("time", ""), kIsoTime)) << rest.back();
}

// One of each command that needs a board, with valid arguments, so any failure comes from not
// finding a board.
const std::vector<Arguments> kEveryCommand = {
    {"info"},
    {"read", "--json"},
    {"set-outs", "OUT1"},
    {"set-fan", "50", "45"},
    {"set-alarm", "55", "50"},
    {"watch", "--count", "1"},
};

struct NoBoardCase {
    std::optional<std::string> ports;
    // Expected true when ports is empty or unset, as the cases below show.
    bool hint; // whether the message points at D2XX_PORTS
};

void PrintTo(const NoBoardCase &no_board, std::ostream *out)
{
    *out << "D2XX_PORTS " << (no_board.ports ? "\"" + *no_board.ports + "\"" : "unset");
}

class NoBoard : public testing::TestWithParam<NoBoardCase> {};

TEST_P(NoBoard, EveryCommandFailsWithAMessage)
{
    for (const Arguments &command : kEveryCommand) {
        const RunResult run = Tq735(command, GetParam().ports);
        EXPECT_EQ(run.exit_code, 1) << command[0];
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.rfind("tq735: no TQ-735 board found", 0), 0u) << run.err;
        // The hint must appear exactly when the case expects it, and be absent otherwise.
        EXPECT_EQ(run.err.find("set D2XX_PORTS=") != std::string::npos, GetParam().hint) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, NoBoard,
                         testing::Values(NoBoardCase{"/nonexistent/tq735-port", false},
                                         NoBoardCase{"", true}, NoBoardCase{std::nullopt, true}));

// Each port named with --port, and why it gave no board.
TEST(NoBoardReasons, EachPortIsListedWithWhyItGaveNoBoard)
{
    ScratchDir dir;
    const std::string plain = dir.Path("plain");
    // A regular file, which is not a terminal.
    std::ofstream(plain) << "not a port\n";
    const std::string fifo = dir.Path("fifo");
    // A FIFO opens like a device but is not a terminal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Simulator other({"--info", "OTHER"});
    Simulator held;
    ASSERT_FALSE(other.Pty().empty());
    ASSERT_FALSE(held.Pty().empty());
    // A running watch holds this board's port, so the listing must find it busy.
    ChildProcess holder(Tool({"watch", "--interval", "0.05"}), held.Pty());
    // Waiting for a line makes sure the holder has the port open before the ports are tried.
    ASSERT_TRUE(holder.ReadLine(kStartLimit).has_value()) << holder.StandardError();

    // Each entry pairs a path with the reason expected for it, in the order the --port options are
    // given.
    const std::vector<std::pair<std::string, std::string>> ports = {
        {dir.Path("missing"), "does not exist"},
        {plain, "not a terminal"},
        {"/dev/null", "not a terminal"},
        {fifo, "not a terminal"},
        {held.Pty(), "busy (held by another process)"},
        {other.Pty(), "opened, but no TQ-735 answered"},
    };
    Arguments command;
    std::string expected = "tq735: no TQ-735 board found on the ports named\n";
    for (const auto &[path, reason] : ports) {
        // Repeated --port options add to the list, and the report keeps their order.
        command.insert(command.end(), {"--port", path});
        expected += "tq735:   " + path + ": " + reason + "\n";
    }
    command.push_back("info");
    // Ports are nullopt, so only the --port paths are tried.
    const RunResult run = Tq735(command, std::nullopt);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err, expected);
}

TEST(NoBoardReasons, APortThisUserMayNotOpenIsNamedSo)
{
    // root ignores file permissions, so the open would not be refused.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any file";
    ScratchDir dir;
    const std::string locked = dir.Path("locked");
    std::ofstream(locked) << "";
    // chmod 0 removes every permission, so opening fails with EACCES for a user other than root.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // -p is the short form of --port.
    const RunResult run = Tq735({"-p", locked, "info"}, std::nullopt);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(locked + ": permission denied\n"), std::string::npos) << run.err;
}

TEST(PortOption, UsesOnlyTheNamedPorts)
{
    Simulator board;
    Simulator other({"--info", "TQ-735 elsewhere"});
    ASSERT_FALSE(board.Pty().empty());
    ASSERT_FALSE(other.Pty().empty());
    // D2XX_PORTS names the other board; --port replaces the list.
    const RunResult run = Tq735({"--port", board.Pty(), "info"}, other.Pty());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, std::string(kBoardInfo) + "\n");
    // Zero requests on the other board shows the port named in D2XX_PORTS was never queried.
    const json stats = other.Stop();
    ASSERT_TRUE(stats.is_object());
    EXPECT_EQ(stats.value("requests", -1), 0);
}

TEST(ListCommand, ShowsEachPortAndWhetherATq735Answered)
{
    Simulator board;
    Simulator other({"--info", "OTHER"});
    ASSERT_FALSE(board.Pty().empty());
    ASSERT_FALSE(other.Pty().empty());
    // Colon-separated list. The listing keeps this order and stops at none of the failing entries.
    const std::string ports = "/nonexistent/tq735-port:" + other.Pty() + ":" + board.Pty();
    const RunResult listed = Tq735({"list", "--json"}, ports);
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const json expected = json::array({
        {{"kind", "port"},
         {"path", "/nonexistent/tq735-port"},
         {"tq735", false},
         {"problem", "does not exist"}},
        {{"kind", "port"},
         {"path", other.Pty()},
         {"tq735", false},
         {"problem", "opened, but no TQ-735 answered"}},
        {{"kind", "port"}, {"path", board.Pty()}, {"tq735", true}, {"info", kBoardInfo}},
    });
    // Only the port where the board answered gets "info". Each other port gets its reason under
    // "problem".
    EXPECT_EQ(json::parse(listed.out, nullptr, false), expected) << listed.out;

    const RunResult text = Tq735({"list"}, ports);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.out, "port  /nonexistent/tq735-port  no TQ-735: does not exist\n"
                        "port  " +
                            other.Pty() +
                            "  no TQ-735: opened, but no TQ-735 answered\n"
                            "port  " +
                            board.Pty() + "  TQ-735: " + kBoardInfo + "\n");
}

class ForeignDevice : public testing::TestWithParam<const char *> {};

TEST_P(ForeignDevice, IsNotTakenForTheBoard)
{
    // Each identity differs from an accepted one, by a shorter name or by case. The accepted infos
    // in these tests all begin with TQ-735.
    Simulator other({"--info", GetParam()});
    ASSERT_FALSE(other.Pty().empty());
    const RunResult run = Tq735({"read", "--json"}, other.Pty());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("tq735: no TQ-735 board found", 0), 0u) << run.err;
    const json stats = other.Stop();
    ASSERT_TRUE(stats.is_object());
    // Exactly one request shows the client stops after the identity reply and sends nothing more
    // to a foreign device.
    EXPECT_EQ(stats.value("requests", -1), 1) << "only the identity query";
}

INSTANTIATE_TEST_SUITE_P(Identities, ForeignDevice,
                         testing::Values("OTHER", "TQ-73", "tq-735 in lower case"));

} // namespace
} // namespace tq735test
