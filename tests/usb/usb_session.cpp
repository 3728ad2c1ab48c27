/*
 * Gives every test a fresh EmulatedBus: a gtest listener builds it as each test starts and
 * destroys it as the test ends, and TestBus returns the one running.
 */
#include "usb_session.h"

#include <optional>

#include <gtest/gtest.h>

namespace usbtest {

namespace {

std::optional<EmulatedBus> RunningTestBus;

class BusPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { RunningTestBus.emplace(); }
    void OnTestEnd(const testing::TestInfo &) override { RunningTestBus.reset(); }
};

} // namespace

EmulatedBus &TestBus()
{
    return RunningTestBus.value();
}

} // namespace usbtest

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new usbtest::BusPerTest);
    return RUN_ALL_TESTS();
}
