// The device lock: a holder may enter again, and another thread gets in
// only after the holder's last leave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device_lock.h"

namespace {

using namespace std::chrono_literals;

// Waits until `stage` reaches `want`, for a few seconds at most.
bool Reaches(const std::atomic<int> &stage, int want)
{
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (stage.load() < want) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(DeviceLock, AHolderEntersAgainAndAnotherThreadWaitsForItsLastLeave)
{
    std::atomic<int> stage{0};
    std::thread holder([&] {
        DeviceLockEnter();
        DeviceLockEnter();
        stage = 1;
        Reaches(stage, 2);
        DeviceLockLeave();
        stage = 3;
        Reaches(stage, 4);
        DeviceLockLeave();
    });
    if (!Reaches(stage, 1)) {
        holder.detach();
        FAIL() << "the holder's second entry did not return";
    }

    std::atomic<int> other{0};
    std::thread waiter([&] {
        DeviceLockEnter();
        other = 1;
        DeviceLockLeave();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(other.load(), 0) << "got in while the holder was two deep";
    stage = 2;
    ASSERT_TRUE(Reaches(stage, 3));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(other.load(), 0) << "got in while the holder was still one deep";
    stage = 4;
    holder.join();
    EXPECT_TRUE(Reaches(other, 1)) << "the waiter was not woken by the last leave";
    waiter.join();
}

} // namespace
