// Which devices the library lists, in which order, and which it opens; the
// devices a program chooses in place of the settings.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "d2xx_choice.h"
#include "ftd2xx.h"
#include "pseudo_terminal.h"

namespace {

uint32_t ListedCount()
{
    uint32_t count = 0;
    EXPECT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    return count;
}

// Writes through the device at `index` and reports whether `pty` got it.
bool OpensOnto(int index, PseudoTerminal &pty)
{
    FT_HANDLE handle = nullptr;
    // A failed open counts as not reaching the terminal. The handle is closed before the terminal
    // is read.
    if (FT_Open(index, &handle) != FT_OK)
        return false;
    char byte = 'x';
    uint32_t written = 0;
    const bool sent = FT_Write(handle, &byte, 1, &written) == FT_OK && written == 1;
    EXPECT_EQ(FT_Close(handle), FT_OK);
    // The test waits up to one second for the single byte, and only the byte 'x' counts.
    return sent && pty.Receive(1, std::chrono::seconds(1)) == "x";
}

TEST(Listing, SerialPortsFollowTheUsbConvertersInTheirOrder)
{
    const uint32_t usb = UsbConverterCount();
    PseudoTerminal first, second;
    const PortsInEnvironment ports({first.SlavePath(), second.SlavePath()});

    // Both ports from the environment are listed after the USB converters, in the order they were
    // given.
    EXPECT_EQ(ListedCount(), usb + 2);
    EXPECT_TRUE(OpensOnto(static_cast<int>(usb), first));
    EXPECT_TRUE(OpensOnto(static_cast<int>(usb) + 1, second));
}

TEST(Listing, EmptyEntriesInThePortListAreSkipped)
{
    const uint32_t usb = UsbConverterCount();
    PseudoTerminal pty;
    // The empty entries take no index, so the terminal is still listed at index usb.
    const PortsInEnvironment ports({"", pty.SlavePath(), "", ""});

    EXPECT_EQ(ListedCount(), usb + 1);
    EXPECT_TRUE(OpensOnto(static_cast<int>(usb), pty));
}

// Listed ports that are no tty keep their place in the list but do not open.
class UnopenablePort : public ::testing::TestWithParam<std::string> {};

TEST_P(UnopenablePort, IsListedButNotOpened)
{
    const uint32_t usb = UsbConverterCount();
    PseudoTerminal pty;
    const PortsInEnvironment ports({GetParam(), pty.SlavePath()});
    ASSERT_EQ(ListedCount(), usb + 2);

    // The handle starts at its own address, a value no open would return, so any write by a failed
    // open shows up.
    FT_HANDLE handle = &handle; // a failed open must leave this as it was
    const FT_HANDLE before = handle;
    EXPECT_EQ(FT_Open(static_cast<int>(usb), &handle), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(handle, before);
    // The port after the unopenable one still opens at its own index, so the failed entry kept its
    // place.
    EXPECT_TRUE(OpensOnto(static_cast<int>(usb) + 1, pty));
}

INSTANTIATE_TEST_SUITE_P(Paths, UnopenablePort,
                         ::testing::Values("/nonexistent/ttyUSB0", "/dev/null", "/"));

TEST(Listing, IndexOutsideTheListIsNotFound)
{
    PseudoTerminal pty;
    const PortsInEnvironment ports({pty.SlavePath()});
    const int count = static_cast<int>(ListedCount());

    // The indices tried are just below and just past the list, and both extremes of int.
    for (const int index : {-1, count, count + 1, INT_MAX, INT_MIN}) {
        FT_HANDLE handle = &handle;
        const FT_HANDLE before = handle;
        EXPECT_EQ(FT_Open(index, &handle), FT_DEVICE_NOT_FOUND) << "index " << index;
        EXPECT_EQ(handle, before) << "index " << index;
    }
}

TEST(Listing, WithoutPortListOnlyUsbConvertersCount)
{
    ::unsetenv("D2XX_PORTS");
    const uint32_t count = ListedCount();
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(FT_Open(static_cast<int>(count), &handle), FT_DEVICE_NOT_FOUND);
}

std::optional<std::string> Variable(const char *name)
{
    const char *value = ::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The process's environment as a test found it.
struct Settings {
    // These initializers read the environment at construction, so `before` is a snapshot and a
    // fresh Settings() reads it again for comparison.
    std::optional<std::string> ports = Variable("D2XX_PORTS");
    std::optional<std::string> usb = Variable("D2XX_USB");
    bool operator==(const Settings &other) const
    {
        return ports == other.ports && usb == other.usb;
    }
};

// Each test goes back to the settings, whatever it chose.
class Choice : public ::testing::Test {
protected:
    // The destructor runs even when an ASSERT ends the test early, so no choice leaks into the
    // next test.
    ~Choice() override { D2XX_ChooseFromSettings(); }
};

TEST_F(Choice, ChosenPortsAloneAreTriedTillTheSettingsAreChosenAgain)
{
    const uint32_t usb = UsbConverterCount();
    // The current count is saved so it can be compared after the settings are chosen again.
    const int usb_tried = D2XX_UsbTried();
    PseudoTerminal named, chosen;
    const PortsInEnvironment ports({named.SlavePath()});
    const Settings before;
    const std::string path = chosen.SlavePath();
    const char *const names[] = {path.c_str()};

    ASSERT_EQ(D2XX_ChoosePorts(names, 1), FT_OK);
    // After ports are chosen, no USB converter is tried and the port from the environment is left
    // out, so the chosen port alone sits at index 0.
    EXPECT_EQ(D2XX_UsbTried(), 0);
    EXPECT_EQ(ListedCount(), 1u);
    EXPECT_TRUE(OpensOnto(0, chosen));
    // The choice is held inside the library and not by writing D2XX_PORTS or D2XX_USB.
    EXPECT_TRUE(Settings() == before) << "the environment was written";

    ASSERT_EQ(D2XX_ChooseFromSettings(), FT_OK);
    // Choosing the settings again brings back the USB count seen before and lists the
    // environment's port after the converters.
    EXPECT_EQ(D2XX_UsbTried(), usb_tried);
    EXPECT_EQ(ListedCount(), usb + 1);
    EXPECT_TRUE(OpensOnto(static_cast<int>(usb), named));
    EXPECT_TRUE(Settings() == before);
}

TEST_F(Choice, HoldsOverTheEnvironmentAndOverPortsThatCannotBeListed)
{
    PseudoTerminal chosen, named;
    const std::string path = chosen.SlavePath();
    const char *const names[] = {path.c_str()};
    ASSERT_EQ(D2XX_ChoosePorts(names, 1), FT_OK);
    // The environment is set after the choice, and the list still shows only the chosen port.
    const PortsInEnvironment ports({named.SlavePath()});
    const char *const unlisted[] = {"/tmp/a:b"};

    // The failed choice keeps the earlier one in place, as the two checks after it show.
    EXPECT_EQ(D2XX_ChoosePorts(unlisted, 1), FT_INVALID_PARAMETER);
    EXPECT_EQ(ListedCount(), 1u);
    EXPECT_TRUE(OpensOnto(0, chosen));
}

TEST_F(Choice, AChosenUsbConverterLeavesThePortsOut)
{
    PseudoTerminal named;
    const PortsInEnvironment ports({named.SlavePath()});
    const Settings before;
    char name[256];

    // The serial matches no converter, yet the call succeeds. One USB converter is tried and
    // nothing is listed.
    ASSERT_EQ(D2XX_ChooseUsbConverter("TQ735-NO-SUCH-SERIAL"), FT_OK);
    EXPECT_EQ(D2XX_UsbTried(), 1);
    EXPECT_EQ(ListedCount(), 0u);
    // While a converter is chosen, the environment's port is not a named port either.
    EXPECT_EQ(D2XX_GetNamedPort(0, name, sizeof name), FT_DEVICE_NOT_FOUND);
    EXPECT_TRUE(Settings() == before) << "the environment was written";

    ASSERT_EQ(D2XX_ChooseFromSettings(), FT_OK);
    // With the settings chosen again, named port 0 is the environment's port.
    ASSERT_EQ(D2XX_GetNamedPort(0, name, sizeof name), FT_OK);
    EXPECT_EQ(name, named.SlavePath());
}

TEST(Listing, OnlyTheNumberCanBeAskedFor)
{
    uint32_t count = 0;
    // A missing count pointer is refused.
    EXPECT_EQ(FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
    // Any flags other than FT_LIST_NUMBER_ONLY alone are refused, including FT_LIST_NUMBER_ONLY
    // with one extra bit set.
    for (const uint32_t flags : {0u, 1u, 0x40000000u, FT_LIST_NUMBER_ONLY | 1u})
        EXPECT_EQ(FT_ListDevices(&count, nullptr, flags), FT_INVALID_PARAMETER) << flags;
}

} // namespace
