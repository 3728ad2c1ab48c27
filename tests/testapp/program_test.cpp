// The real TQ735Test with the real libraries against tq735-sim, worked by
// the window driver plugin; the client tq735 sets the board up beforehand
// and reads its state back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "simulator_process.h"
#include "temporary_files.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tq735test::ChildProcess;
using tq735test::Run;
using tq735test::SimulatorProcess;

json ReadBoard(const std::string &port)
{
    const auto result = Run({TQ735_PATH, "read", "--json"}, port);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return json::parse(result.out, nullptr, false);
}

void SetBoard(const std::string &port, const std::vector<std::string> &args)
{
    std::vector<std::string> argv{TQ735_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = Run(argv, port);
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

// What the driver printed: for each name, its texts in the order shown.
using Printed = std::map<std::string, std::vector<std::string>>;

// Runs the program on the board with this driver script.
Printed RunProgram(const std::string &port, const std::string &script, int &exit_code)
{
    const tq735test::ScratchDir dir;
    const std::string script_path = dir.Path("script");
    std::ofstream(script_path) << script;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_PLUGIN_PATH", WINDOW_DRIVER_PLUGIN_PATH, 1);
    setenv("QT_QPA_GENERIC_PLUGINS", ("tq735windowdriver:" + script_path).c_str(), 1);
    ChildProcess program({TQ735TEST_PATH}, port);
    std::istringstream out(program.ReadToEnd(60s));
    exit_code = program.Wait(10s);
    Printed shown;
    for (std::string line; std::getline(out, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            shown[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
    EXPECT_EQ(shown.count("error"), 0u) << shown["error"][0];
    return shown;
}

const char *const kOutputs[] = {"OUT1", "OUT2", "OUT3", "OUT4", "OUT5", "OUT6", "ENABLE"};

// On an instant line and on one paced like the board's 38400 baud.
class ProgramTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProgramTest, OperatorReadsChangesAndWritesTheSimulatedBoard)
{
    // Frozen temperatures, and values of the board's own that differ from
    // the window's start values; the fan runs, the alarm is off.
    std::vector<std::string> options{"--time-scale", "0", "--ambient", "31"};
    options.insert(options.end(), GetParam().begin(), GetParam().end());
    SimulatorProcess board(options);
    ASSERT_FALSE(board.Pty().empty());
    SetBoard(board.Pty(), {"set-fan", "28", "22"});
    SetBoard(board.Pty(), {"set-alarm", "71", "62"});
    SetBoard(board.Pty(), {"set-outs", "OUT1,OUT3,OUT6"});
    const json before = ReadBoard(board.Pty());
    ASSERT_TRUE(before.is_object());
    ASSERT_TRUE(before["fan"]["on"]) << before.dump();

    int exit_code = -1;
    auto shown = RunProgram(board.Pty(),
                            "title\n"
                            "click Button1\n"
                            "show StatusBar1\n"
                            "click Button3\n"
                            "show Edit2 Edit3 Edit4 Edit5 Label9 Label12\n"
                            "show FloatEdit2 FloatEdit3 FloatEdit1 FloatEdit4\n"
                            "show CheckBox1 CheckBox2 CheckBox3 CheckBox4\n"
                            "show CheckBox5 CheckBox6 CheckBox7\n"
                            "type FloatEdit1 66\n"
                            "click CheckBox7\n"
                            "click CheckBox1\n"
                            "click Button4\n"
                            "type FloatEdit1 10\n"
                            "click Button3\n"
                            "show FloatEdit1 CheckBox1 CheckBox7\n"
                            "closebox\n",
                            exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(shown.count("box"), 0u) << shown["box"][0];
    EXPECT_EQ(shown["title"].at(0), "TQ-735 Test");
    EXPECT_EQ(shown["application"].at(0), "TQ-735");
    EXPECT_EQ(shown["StatusBar1"].at(0), "TQ-735 connected.");

    // Read showed the board's values.
    const json &temps = before["temperatures"];
    EXPECT_EQ(shown["Edit2"].at(0), std::to_string(temps["th1"].get<int>()));
    EXPECT_EQ(shown["Edit3"].at(0), std::to_string(temps["th2"].get<int>()));
    EXPECT_EQ(shown["Edit4"].at(0), std::to_string(temps["th3"].get<int>()));
    EXPECT_EQ(shown["Edit5"].at(0), std::to_string(temps["th4"].get<int>()));
    EXPECT_EQ(shown["Label9"].at(0), before["fan"]["on"].get<bool>() ? "ON" : "OFF");
    EXPECT_EQ(shown["Label12"].at(0), before["alarm"]["on"].get<bool>() ? "ON" : "OFF");
    EXPECT_EQ(shown["FloatEdit2"].at(0), "28");
    EXPECT_EQ(shown["FloatEdit3"].at(0), "22");
    EXPECT_EQ(shown["FloatEdit4"].at(0), "62");
    for (int bit = 0; bit < 6; ++bit)
        EXPECT_EQ(shown["CheckBox" + std::to_string(bit + 1)].at(0),
                  before["outputs"][kOutputs[bit]].get<bool>() ? "1" : "0")
            << kOutputs[bit];

    // Read back after Write: what was written, not what was typed since.
    EXPECT_EQ(shown["FloatEdit1"], (std::vector<std::string>{"71", "66"}));
    EXPECT_EQ(shown["CheckBox1"], (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(shown["CheckBox7"], (std::vector<std::string>{"0", "1"}));

    // The board holds the write, and nothing else changed.
    const json after = ReadBoard(board.Pty());
    EXPECT_EQ(after["alarm"]["t_on"], 66);
    EXPECT_EQ(after["alarm"]["t_off"], 62);
    EXPECT_EQ(after["fan"]["t_on"], 28);
    EXPECT_EQ(after["fan"]["t_off"], 22);
    EXPECT_EQ(after["outputs"]["value"], 4 | 32 | 64); // OUT3, OUT6, ENABLE
}

INSTANTIATE_TEST_SUITE_P(Window, ProgramTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--baud-pace"}),
                         [](const auto &Info) {
                             return Info.param.empty() ? "Instant" : "BaudPaced";
                         });

} // namespace
