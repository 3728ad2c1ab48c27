// One board shared: by two threads of this process, and refused to a second
// process while this one holds it.
#include <atomic>
#include <thread>

#include "board_session.h"

namespace e2e {
namespace {

class SharedBoard : public BoardTest {};

TEST_F(SharedBoard, AnotherProcessCannotOpenItUntilItIsClosed)
{
    OpenBoard();
    const tq735test::RunResult refused = tq735test::Run({TQ735_PATH, "info"}, board_->Pty());
    EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
    EXPECT_EQ(Info(), kBoardInfo) << "our session is undisturbed";

    ASSERT_TRUE(TQ735_CloseDevice());
    const tq735test::RunResult served = tq735test::Run({TQ735_PATH, "info"}, board_->Pty());
    EXPECT_EQ(served.exit_code, 0) << served.err;
    EXPECT_NE(served.out.find(kBoardInfo), std::string::npos) << served.out;
}

// The device lock keeps the two threads' frames apart: the board sees no
// corrupt frame, and each call delivers the values of its own reply.
TEST_F(SharedBoard, TwoThreadsGetTheirOwnReplies)
{
    constexpr int kCalls = 200;
    OpenBoard();
    ASSERT_TRUE(TQ735_SetFan(60, 40)) << LastError();
    ASSERT_TRUE(TQ735_SetAlarm(70, 65)) << LastError();

    std::atomic<int> failed{0}, wrong{0};
    auto ask = [&](TQ735_BOOL (*get)(int32_t *, int32_t *), int32_t want_on, int32_t want_off) {
        for (int call = 0; call < kCalls; ++call) {
            int32_t on = -1, off = -1;
            if (!get(&on, &off))
                ++failed;
            else if (on != want_on || off != want_off)
                ++wrong;
        }
    };
    std::thread fan(ask, TQ735_GetFan, 60, 40);
    std::thread alarm(ask, TQ735_GetAlarm, 70, 65);
    fan.join();
    alarm.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);

    ASSERT_TRUE(TQ735_CloseDevice());
    ASSERT_EQ(board_->Stop(), 0);
    const auto stats = board_->Stats();
    EXPECT_EQ(stats["corrupt"], 0);
    EXPECT_EQ(stats["requests"], 1 + 2 + 2 * kCalls) << "the open, the two settings, the calls";
    EXPECT_EQ(stats["replies"], stats["requests"]);
}

} // namespace
} // namespace e2e
