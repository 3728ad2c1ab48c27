// Eight threads on one board, each running every command in its own order.
// The values of each command differ from those of every other, so a reply
// taken by the wrong caller shows as a wrong value.
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "board_session.h"

namespace e2e {
namespace {

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 100;
constexpr int32_t kOuts = 0x41;

struct Expected {
    std::pair<int32_t, int32_t> fan{60, 40};
    std::pair<int32_t, int32_t> alarm{70, 65};
    Temperatures temperatures;
};

// One command and whether its outcome is the known one. The last-error
// text is left out: it belongs to whichever thread called last.
using Check = std::function<bool(const Expected &)>;

bool Pair(TQ735_BOOL (*get)(int32_t *, int32_t *), std::pair<int32_t, int32_t> want)
{
    int32_t on = -1, off = -1;
    return get(&on, &off) && std::pair(on, off) == want;
}

const std::vector<Check> &Commands()
{
    static const std::vector<Check> commands{
        [](const Expected &e) { return TQ735_SetFan(e.fan.first, e.fan.second) != 0; },
        [](const Expected &e) { return Pair(TQ735_GetFan, e.fan); },
        [](const Expected &e) { return TQ735_SetAlarm(e.alarm.first, e.alarm.second) != 0; },
        [](const Expected &e) { return Pair(TQ735_GetAlarm, e.alarm); },
        [](const Expected &) { return TQ735_SetAlarm(40, 45) == 0; }, // off above on: refused
        [](const Expected &) { return TQ735_SetOuts(kOuts) != 0; },
        [](const Expected &) {
            int32_t outs = -1;
            return TQ735_GetOuts(&outs) && outs == kOuts;
        },
        [](const Expected &e) {
            Temperatures now;
            return now.Read() &&
                   std::equal(std::begin(now.th), std::end(now.th), e.temperatures.th) &&
                   now.state == e.temperatures.state;
        },
    };
    return commands;
}

class Stress : public BoardTest {};

TEST_F(Stress, EightThreadsOfMixedCommandsEachGetTheirOwnReplies)
{
    OpenBoard({"--time-scale", "0", "--ambient", "22"});
    Expected expected;
    ASSERT_TRUE(TQ735_SetFan(expected.fan.first, expected.fan.second)) << LastError();
    ASSERT_TRUE(TQ735_SetAlarm(expected.alarm.first, expected.alarm.second)) << LastError();
    ASSERT_TRUE(TQ735_SetOuts(kOuts)) << LastError();
    ASSERT_TRUE(expected.temperatures.Read()) << LastError(); // frozen from here on

    std::array<int, kThreads> wrong{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const auto &commands = Commands();
            for (int call = 0; call < kCallsPerThread; ++call) {
                // Each thread starts elsewhere in the table.
                const size_t pick = static_cast<size_t>(t + call) % commands.size();
                if (!commands[pick](expected))
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;

    ASSERT_TRUE(TQ735_CloseDevice());
    ASSERT_EQ(board_->Stop(), 0);
    const auto stats = board_->Stats();
    EXPECT_EQ(stats["corrupt"], 0);
    EXPECT_EQ(stats["requests"], 1 + 4 + kThreads * kCallsPerThread)
        << "the open, the set-up, the calls";
    EXPECT_EQ(stats["replies"], stats["requests"]);
}

} // namespace
} // namespace e2e
