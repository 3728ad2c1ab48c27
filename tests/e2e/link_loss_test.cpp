// The board's line vanishing in the middle of a session: the simulator is
// killed, so its pseudo-terminal hangs up under the library.
#include <csignal>

#include "board_session.h"

namespace e2e {
namespace {

class LinkLoss : public BoardTest {};

// A hung-up line is an error at once, not a wait for the byte time-out; the
// bound of one second only guards against a hang.
TEST_F(LinkLoss, CommandsFailAtOnceAndANewBoardOpensAgain)
{
    constexpr milliseconds kWellWithin{1000};
    OpenBoard();
    ASSERT_EQ(board_->Stop(SIGKILL), 128 + SIGKILL);

    ExpectTwoCommandsFailWithin(kWellWithin);
    EXPECT_TRUE(TQ735_CloseDevice());

    OpenBoard();
    EXPECT_EQ(Info(), kBoardInfo);
}

} // namespace
} // namespace e2e
