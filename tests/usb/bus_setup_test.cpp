// The setup file between a test and the stand-in.
#include <gtest/gtest.h>

#include "bus_setup.h"

namespace {

using ft232r::BusSetup;
using ft232r::ConverterSetup;

TEST(BusSetup, ReadsBackWhatWasWritten)
{
    BusSetup setup;
    setup.event_log = "/tmp/events";
    setup.converters.push_back({"FT01", "USB <-> Serial", "", 1, {}});
    setup.converters.push_back({"FT02", "TQ-735 converter", "/dev/pts/7", 3, uint8_t{16}});
    setup.converters.push_back({"FT03", "", "/dev/pts/8", 0, {}});

    const auto read = ft232r::ParseBusSetup(ft232r::FormatBusSetup(setup));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->event_log, setup.event_log);
    ASSERT_EQ(read->converters.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ConverterSetup &a = setup.converters[i], &b = read->converters[i];
        EXPECT_EQ(a.serial, b.serial);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.far_side, b.far_side);
        EXPECT_EQ(a.plugs, b.plugs);
        EXPECT_EQ(a.pinned_latency_ms, b.pinned_latency_ms);
    }
}

class BrokenSetup : public testing::TestWithParam<const char *> {};

TEST_P(BrokenSetup, IsRefusedWhole)
{
    EXPECT_FALSE(ft232r::ParseBusSetup(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BrokenSetup,
    testing::Values("converter\tFT01\tdesc\t-\t1\n",                    // a field short
                    "converter\tFT01\tdesc\t-\t1\t-\textra\n",          // a field over
                    "converter\t\tdesc\t-\t1\t-\n",                     // no serial
                    "converter\tFT01\tdesc\t-\tone\t-\n",               // plugs not a number
                    "converter\tFT01\tdesc\t-\t-1\t-\n",                // plugs negative
                    "converter\tFT01\tdesc\t-\t1\t0\n",                 // latency below 1 ms
                    "converter\tFT01\tdesc\t-\t1\t256\n",               // latency above 255 ms
                    "converter\tFT01\tdesc\t-\t99999999999999999\t-\n", // plugs overflow
                    "hub\tFT01\n",                                      // no such record
                    "events\n"));                                       // no path

} // namespace
