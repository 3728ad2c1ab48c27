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

json ReadBoard(const std::string& Port)
{
    const auto Result = Run({TQ735_PATH, "read", "--json"}, Port);
    EXPECT_EQ(Result.exit_code, 0) << Result.err;
    return json::parse(Result.out, nullptr, false);
}

void SetBoard(const std::string& Port, const std::vector<std::string>& Args)
{
    std::vector<std::string> Argv{TQ735_PATH};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    const auto Result = Run(Argv, Port);
    EXPECT_EQ(Result.exit_code, 0) << Result.err;
}

// What the driver printed: for each name, its texts in the order shown.
using Printed = std::map<std::string, std::vector<std::string>>;

// Runs the program on the board with this driver script.
Printed RunProgram(const std::string& Port, const std::string& Script,
                                              int& ExitCode)
{
    const tq735test::ScratchDir Dir;
    const std::string ScriptPath = Dir.Path("script");
    std::ofstream(ScriptPath) << Script;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_PLUGIN_PATH", WINDOW_DRIVER_PLUGIN_PATH, 1);
    setenv("QT_QPA_GENERIC_PLUGINS", ("tq735windowdriver:" + ScriptPath).c_str(), 1);
    ChildProcess Program({TQ735TEST_PATH}, Port);
    std::istringstream Out(Program.ReadToEnd(60s));
    ExitCode = Program.Wait(10s);
    Printed Shown;
    for (std::string Line; std::getline(Out, Line);) {
        const auto Equals = Line.find('=');
        if (Equals != std::string::npos)
            Shown[Line.substr(0, Equals)].push_back(Line.substr(Equals + 1));
    }
    EXPECT_EQ(Shown.count("error"), 0u) << Shown["error"][0];
    return Shown;
}

const char* const kOutputs[] = {"OUT1", "OUT2", "OUT3", "OUT4", "OUT5", "OUT6", "ENABLE"};

// On an instant line and on one paced like the board's 38400 baud.
class ProgramTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProgramTest, OperatorReadsChangesAndWritesTheSimulatedBoard)
{
    // Frozen temperatures, and values of the board's own that differ from
    // the window's start values; the fan runs, the alarm is off.
    std::vector<std::string> Options{"--time-scale", "0", "--ambient", "31"};
    Options.insert(Options.end(), GetParam().begin(), GetParam().end());
    SimulatorProcess Board(Options);
    ASSERT_FALSE(Board.pty().empty());
    SetBoard(Board.pty(), {"set-fan", "28", "22"});
    SetBoard(Board.pty(), {"set-alarm", "71", "62"});
    SetBoard(Board.pty(), {"set-outs", "OUT1,OUT3,OUT6"});
    const json Before = ReadBoard(Board.pty());
    ASSERT_TRUE(Before.is_object());
    ASSERT_TRUE(Before["fan"]["on"]) << Before.dump();

    int ExitCode = -1;
    auto Shown = RunProgram(Board.pty(),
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
                            ExitCode);
    EXPECT_EQ(ExitCode, 0);
    EXPECT_EQ(Shown.count("box"), 0u) << Shown["box"][0];
    EXPECT_EQ(Shown["title"].at(0), "TQ-735 Test");
    EXPECT_EQ(Shown["application"].at(0), "TQ-735");
    EXPECT_EQ(Shown["StatusBar1"].at(0), "TQ-735 connected.");

    // Read showed the board's values.
    const json& Temps = Before["temperatures"];
    EXPECT_EQ(Shown["Edit2"].at(0), std::to_string(Temps["th1"].get<int>()));
    EXPECT_EQ(Shown["Edit3"].at(0), std::to_string(Temps["th2"].get<int>()));
    EXPECT_EQ(Shown["Edit4"].at(0), std::to_string(Temps["th3"].get<int>()));
    EXPECT_EQ(Shown["Edit5"].at(0), std::to_string(Temps["th4"].get<int>()));
    EXPECT_EQ(Shown["Label9"].at(0), Before["fan"]["on"].get<bool>() ? "ON" : "OFF");
    EXPECT_EQ(Shown["Label12"].at(0), Before["alarm"]["on"].get<bool>() ? "ON" : "OFF");
    EXPECT_EQ(Shown["FloatEdit2"].at(0), "28");
    EXPECT_EQ(Shown["FloatEdit3"].at(0), "22");
    EXPECT_EQ(Shown["FloatEdit4"].at(0), "62");
    for (int Bit = 0; Bit < 6; ++Bit)
        EXPECT_EQ(Shown["CheckBox" + std::to_string(Bit + 1)].at(0),
                  Before["outputs"][kOutputs[Bit]].get<bool>() ? "1" : "0")
            << kOutputs[Bit];

    // Read back after Write: what was written, not what was typed since.
    EXPECT_EQ(Shown["FloatEdit1"], (std::vector<std::string>{"71", "66"}));
    EXPECT_EQ(Shown["CheckBox1"], (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Shown["CheckBox7"], (std::vector<std::string>{"0", "1"}));

    // The board holds the write, and nothing else changed.
    const json After = ReadBoard(Board.pty());
    EXPECT_EQ(After["alarm"]["t_on"], 66);
    EXPECT_EQ(After["alarm"]["t_off"], 62);
    EXPECT_EQ(After["fan"]["t_on"], 28);
    EXPECT_EQ(After["fan"]["t_off"], 22);
    EXPECT_EQ(After["outputs"]["value"], 4 | 32 | 64);  // OUT3, OUT6, ENABLE
}

INSTANTIATE_TEST_SUITE_P(Window, ProgramTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--baud-pace"}),
                         [](const auto& Info) {
                             return Info.param.empty() ? "Instant" : "BaudPaced";
                         });

}  // namespace
