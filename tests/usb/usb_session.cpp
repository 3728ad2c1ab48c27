#include "usb_session.h"

#include <optional>

#include <gtest/gtest.h>

namespace usbtest {

namespace {

std::optional<EmulatedBus> running_test_bus;

class BusPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { running_test_bus.emplace(); }
    void OnTestEnd(const testing::TestInfo &) override { running_test_bus.reset(); }
};

} // namespace

EmulatedBus &TestBus()
{
    return running_test_bus.value();
}

} // namespace usbtest

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new usbtest::BusPerTest);
    return RUN_ALL_TESTS();
}
