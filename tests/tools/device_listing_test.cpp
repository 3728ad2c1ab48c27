/*
 * Checks the two renderings of a device listing, the text from ListingText and the JSON from
 * ListingJson passed through JsonLine, against fixed expected strings. The shared kFound table
 * covers USB and port entries, with and without a board's answer, and with a stated problem. A
 * second table adds the index field. An empty list covers the case of nothing to show.
 */
#include "device_listing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formatting.h"

namespace tq735 {
namespace {

using Kind = ListedDevice::Kind;

const std::vector<ListedDevice> kFound = {
    {Kind::kUsb, "A1B2", "FT232R USB UART", {}, std::string("TQ-735 rev 2")},
    {Kind::kUsb, "C3\x01", "no board", {}, std::nullopt},
    {Kind::kPort, {}, {}, "/dev/pts/4", std::string("TQ-735\x7F")},
    {Kind::kPort, {}, {}, "/dev/ttyS0", std::nullopt, "busy (held by another process)"},
};

TEST(DeviceListing, ALinePerDeviceWithWhatAnsweredOrWhyNothingDid)
{
    // The trailing part of each line depends on the case: "TQ-735:" with the info when a board
    // answered, the problem text when one is set, and otherwise "no TQ-735 answered".
    EXPECT_EQ(ListingText(kFound), "usb   A1B2  FT232R USB UART  TQ-735: TQ-735 rev 2\n"
                                   "usb   C3\\x01  no board  no TQ-735 answered\n"
                                   "port  /dev/pts/4  TQ-735: TQ-735\\x7F\n"
                                   "port  /dev/ttyS0  no TQ-735: busy (held by another process)\n");
}

TEST(DeviceListing, AnObjectPerDeviceWithAProblemOnlyForAPortThatGaveNoBoard)
{
    // USB objects carry serial and description, and port objects carry path. "info" appears only
    // with tq735 true, and "problem" only where the device has one, which here is only the busy
    // ttyS0 entry.
    EXPECT_EQ(
        JsonLine(ListingJson(kFound)),
        "[{\"kind\":\"usb\",\"serial\":\"A1B2\",\"description\":\"FT232R USB UART\",\"tq735\":true,"
        "\"info\":\"TQ-735 rev 2\"},"
        "{\"kind\":\"usb\",\"serial\":\"C3\\u0001\",\"description\":\"no board\",\"tq735\":false},"
        "{\"kind\":\"port\",\"path\":\"/dev/pts/4\",\"tq735\":true,\"info\":\"TQ-735\x7F\"},"
        "{\"kind\":\"port\",\"path\":\"/dev/ttyS0\",\"tq735\":false,"
        "\"problem\":\"busy (held by another process)\"}]\n");
}

// FTDI's driver lists its converters by their place, which the device
// library's discovery follows.
TEST(DeviceListing, AConverterOfTheVendorsDriverWithItsIndex)
{
    const std::vector<ListedDevice> listed = {
        {Kind::kUsb, "FT9X", "TTL232R", {}, std::nullopt, {}, 0},
        {Kind::kUsb, "FT9Y", "TTL232R", {}, std::string("TQ-735"), {}, 3},
    };
    // Once an index is set, it is shown as #N before the serial, even when it is 0. So whether the
    // field is present decides, not whether it is nonzero.
    EXPECT_EQ(ListingText(listed), "usb   #0  FT9X  TTL232R  no TQ-735 answered\n"
                                   "usb   #3  FT9Y  TTL232R  TQ-735: TQ-735\n");
    EXPECT_EQ(JsonLine(ListingJson(listed)),
              "[{\"kind\":\"usb\",\"index\":0,\"serial\":\"FT9X\",\"description\":\"TTL232R\","
              "\"tq735\":false},"
              "{\"kind\":\"usb\",\"index\":3,\"serial\":\"FT9Y\",\"description\":\"TTL232R\","
              "\"tq735\":true,\"info\":\"TQ-735\"}]\n");
}

TEST(DeviceListing, NothingToTryIsSaid)
{
    // An empty list gives a sentence in text but a bare empty array in JSON.
    EXPECT_EQ(ListingText({}), "no devices to try\n");
    EXPECT_EQ(JsonLine(ListingJson({})), "[]\n");
}

} // namespace
} // namespace tq735
