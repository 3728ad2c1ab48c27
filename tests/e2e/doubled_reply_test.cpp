// A doubled reply on a paced line: the copy of the identity reply is still
// on its way when the client asks for the temperatures.
#include "board_session.h"

namespace e2e {
namespace {

using tq735test::RunResult;

RunResult ReadJson(const std::string &port)
{
    return tq735test::Run({TQ735_PATH, "read", "--json"}, port);
}

TEST(DoubledReply, ClientPrintsTheBoardsValuesOrAnError)
{
    const std::vector<std::string> board{"--ambient", "22", "--time-scale", "0", "--baud-pace"};
    SimulatorProcess clean(board);
    ASSERT_FALSE(clean.Pty().empty()) << clean.StandardError();
    const RunResult right = ReadJson(clean.Pty());
    ASSERT_EQ(right.exit_code, 0) << right.err;

    std::vector<std::string> doubling = board;
    doubling.insert(doubling.end(),
                    {"--extra-frame", "1", "--faults-after", "1", "--fault-limit", "1"});
    SimulatorProcess doubled(doubling);
    ASSERT_FALSE(doubled.Pty().empty()) << doubled.StandardError();
    const RunResult read = ReadJson(doubled.Pty());
    if (read.exit_code == 0) {
        EXPECT_EQ(read.out, right.out);
    } else {
        EXPECT_NE(read.err, "") << "a failure names itself";
    }

    ASSERT_EQ(doubled.Stop(), 0);
    EXPECT_EQ(doubled.Stats()["faults"]["extra-frame"], 1);
}

} // namespace
} // namespace e2e
