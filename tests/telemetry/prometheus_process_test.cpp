// tq735 watch --prometheus against tq735-sim: the file holds the board's
// values, read by a strict reader while it is being replaced.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "prometheus_parser.h"
#include "simulator_process.h"

namespace tq735test {
namespace {

using nlohmann::json;
using Arguments = std::vector<std::string>;

// How long Once waits for a condition on the file, and how long a watch is given to exit.
constexpr milliseconds kLimit{5000};

Arguments Tool(const std::string &pty, const Arguments &arguments)
{
    // The tool's path and the pty come first, then the test's own arguments.
    Arguments command{TQ735_PATH, "--port", pty};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// None when the file cannot be opened, as before the watch has written it for the first time.
std::optional<std::string> Contents(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every sample the watch writes is expected to carry board="bench-1", so each lookup adds it to
// the test's own labels.
Labels Board(Labels labels = {})
{
    labels["board"] = "bench-1";
    return labels;
}

// Wall-clock seconds since the epoch, the unit of the timestamp sample it is compared with.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads the file over and over while it lives; every text it saw must be
// a whole exposition.
class PollingReader {
public:
    // The loop reads with no pause between reads; a read that finds no file is not counted, and
    // only the first unparseable text is kept, together with the parser's error.
    explicit PollingReader(const std::string &path)
        : thread_([this, path] {
              while (!stop_) {
                  const auto text = Contents(path);
                  if (!text)
                      continue;
                  ++reads_;
                  const ParsedExposition parsed = ParsePrometheusText(*text);
                  if (!parsed.exposition && first_error_.empty())
                      first_error_ = parsed.error + "\n" + *text;
              }
          })
    {
    }

    // The number of reads, and the first text that was not whole.
    std::pair<int, std::string> Stop()
    {
        // reads_ and first_error_ are plain fields; they are read only after join, once the thread
        // has ended.
        stop_ = true;
        thread_.join();
        return {reads_, first_error_};
    }

private:
    std::atomic<bool> stop_{false};
    int reads_ = 0;
    std::string first_error_;
    // The thread is declared last so that stop_, reads_ and first_error_ are built before it
    // starts.
    std::thread thread_;
};

class PrometheusWatch : public testing::Test {
protected:
    // An empty pty means the simulator did not start, and every test here needs it.
    void SetUp() override { ASSERT_FALSE(board_.Pty().empty()); }

    RunResult Tq735(const Arguments &arguments)
    {
        return tq735test::Run(Tool(board_.Pty(), arguments), std::nullopt);
    }

    // The file's exposition once the condition holds for it; none when it
    // did not within the limit.
    template <typename Condition> std::optional<Exposition> Once(Condition condition)
    {
        // A file that does not parse, or does not yet meet the condition, is read again after 20
        // ms until the limit has passed.
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto text = Contents(path_)) {
                const ParsedExposition parsed = ParsePrometheusText(*text);
                if (parsed.exposition && condition(*parsed.exposition))
                    return parsed.exposition;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return std::nullopt;
    }

    // A watch that reconnects polls the link, which goes with the board: a
    // pty path would lead, once the board is gone, to whatever pty takes
    // its number next, another test's board among them.
    ScratchDir link_dir_;
    // link_ is built before board_, which is given it as its --link, so the order of these members
    // matters.
    const std::string link_ = link_dir_.Path("board");
    SimulatorProcess board_{{"--info", "TQ-735 \"bench\" board", "--link", link_}};
    ScratchDir dir_;
    const std::string path_ = dir_.Path("bench-1.prom");
};

TEST_F(PrometheusWatch, HoldsTheBoardAndIsNeverSeenHalfWritten)
{
    // The outputs and fan thresholds are set before the watch, so the file must show them.
    ASSERT_EQ(Tq735({"set-outs", "OUT2,OUT5,ENABLE"}).exit_code, 0);
    ASSERT_EQ(Tq735({"set-fan", "61", "51"}).exit_code, 0);
    const double started = Now();
    // The reader starts before the watch, so it sees the file from its first write and through
    // every replacement.
    PollingReader reader(path_);
    const RunResult watch =
        Tq735({"watch", "--json", "--prometheus", path_, "--count", "40", "--interval", "0.01"});
    const auto [reads, half_written] = reader.Stop();
    ASSERT_EQ(watch.exit_code, 0) << watch.err;
    // More than 40 reads during 40 polls means reads fell between and during the file's
    // replacements.
    EXPECT_GT(reads, 40);
    EXPECT_EQ(half_written, "");

    const auto text = Contents(path_);
    ASSERT_TRUE(text);
    const ParsedExposition parsed = ParsePrometheusText(*text);
    ASSERT_TRUE(parsed.exposition) << parsed.error;
    const Exposition &file = *parsed.exposition;
    // The last poll's values, as the watch printed them.
    const std::string last_line = watch.out.substr(watch.out.rfind('\n', watch.out.size() - 2) + 1);
    // With exceptions off, a line that is not JSON parses to a discarded value, which the
    // is_object check then refuses.
    const json poll = json::parse(last_line, nullptr, false);
    ASSERT_TRUE(poll.is_object()) << watch.out;
    // TH1 to TH4 must equal the last printed poll's values.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(
            file.Value("tq735_temperature_celsius", Board({{"sensor", "TH" + std::to_string(i)}})),
            poll["temperatures"]["th" + std::to_string(i)].get<double>());
    EXPECT_EQ(file.Value("tq735_fan_on", Board()), poll["fan"]["on"].get<bool>() ? 1 : 0);
    EXPECT_EQ(file.Value("tq735_alarm_on", Board()), poll["alarm"]["on"].get<bool>() ? 1 : 0);
    // 61 and 51 are the thresholds set by set-fan above.
    EXPECT_EQ(file.Value("tq735_threshold_celsius", Board({{"switch", "fan"}, {"edge", "on"}})),
              61);
    EXPECT_EQ(file.Value("tq735_threshold_celsius", Board({{"switch", "fan"}, {"edge", "off"}})),
              51);
    EXPECT_EQ(file.Value("tq735_threshold_celsius", Board({{"switch", "alarm"}, {"edge", "on"}})),
              poll["alarm"]["t_on"].get<double>());
    // OUT2, OUT5 and ENABLE were switched on by set-outs; every other output is off.
    const std::pair<const char *, double> outputs[] = {{"OUT1", 0},  {"OUT2", 1}, {"OUT3", 0},
                                                       {"OUT4", 0},  {"OUT5", 1}, {"OUT6", 0},
                                                       {"ENABLE", 1}};
    for (const auto &[name, on] : outputs)
        EXPECT_EQ(file.Value("tq735_output_on", Board({{"output", name}})), on) << name;
    EXPECT_EQ(file.Value("tq735_info", Board({{"info", "TQ-735 \"bench\" board"}})), 1);
    EXPECT_EQ(file.Value("tq735_up", Board()), 1);
    // The count of polls equals the --count the watch was given.
    EXPECT_EQ(file.Value("tq735_polls_total", Board()), 40);
    EXPECT_EQ(file.Value("tq735_polls_failed_total", Board()), 0);
    const auto last_good = file.Value("tq735_last_good_poll_timestamp_seconds", Board());
    ASSERT_TRUE(last_good);
    // The last good poll came after the watch started; the 0.01 allows for the timestamp's
    // precision.
    EXPECT_GE(*last_good, started - 0.01);
    EXPECT_LE(*last_good, Now());

    // Nothing is left beside it, and a collector that runs as another user may read it.
    std::vector<std::string> names;
    // Only the file may remain in its directory, so nothing written beside it during a replacement
    // is left behind.
    for (const auto &entry : std::filesystem::directory_iterator(path_.substr(0, path_.rfind('/'))))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"bench-1.prom"});
    const auto permissions = std::filesystem::status(path_).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST_F(PrometheusWatch, CountsFailedPollsAndKeepsTheTimeOfTheLastGoodOne)
{
    // The watch polls the link, with --reconnect, and runs until it is signalled.
    ChildProcess watch(
        Tool(link_, {"watch", "--reconnect", "--prometheus", path_, "--interval", "0.05"}),
        std::nullopt);
    const auto good =
        Once([](const Exposition &file) { return file.Value("tq735_polls_total", Board()) >= 2; });
    ASSERT_TRUE(good) << watch.StandardError();
    // Killing the board makes the following polls fail.
    board_.Stop(SIGKILL);
    const auto failed = Once([](const Exposition &file) {
        return file.Value("tq735_polls_failed_total", Board()) >= 2;
    });
    ASSERT_TRUE(failed) << watch.StandardError();
    // A failed poll drops every temperature and output sample, not just marks them stale.
    EXPECT_EQ(failed->Value("tq735_up", Board()), 0);
    for (const Sample &sample : failed->samples)
        EXPECT_TRUE(sample.name.find("celsius") == std::string::npos &&
                    sample.name.find("output") == std::string::npos)
            << sample.name << ": no values of a board that does not answer";
    const auto last_good = failed->Value("tq735_last_good_poll_timestamp_seconds", Board());
    ASSERT_TRUE(last_good);
    // The last good time must be older than one interval, so failed polls did not move it.
    EXPECT_LT(*last_good, Now() - 0.05);
    // The total counts failed polls too, and at least one good poll came before them.
    EXPECT_GE(*failed->Value("tq735_polls_total", Board()),
              *failed->Value("tq735_polls_failed_total", Board()) + 1);
    // SIGTERM must end the watch with exit code 0.
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(kLimit), 0) << watch.StandardError();
}

TEST_F(PrometheusWatch, AFileThatCannotBeWrittenNamesItselfAndTheReason)
{
    // A file named plain makes any path under it fail with "Not a directory".
    std::ofstream(dir_.Path("plain")) << "a file, not a directory\n";
    const std::pair<std::string, std::string> cases[] = {
        {dir_.Path("missing/bench.prom"), "No such file or directory"},
        {dir_.Path("plain/bench.prom"), "Not a directory"},
    };
    for (const auto &[path, reason] : cases) {
        const RunResult watch = Tq735({"watch", "--prometheus", path, "--count", "3"});
        // The failure to write ends the watch with code 1, a message naming the path and the
        // system's reason, and one line of output from its first poll.
        EXPECT_EQ(watch.exit_code, 1);
        EXPECT_EQ(watch.err, "tq735: cannot write " + path + ": " + reason + "\n");
        EXPECT_EQ(std::count(watch.out.begin(), watch.out.end(), '\n'), 1)
            << "ends after the first poll";
    }
}

} // namespace
} // namespace tq735test
