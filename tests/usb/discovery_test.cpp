// Finding the board among the converters on the USB bus, with no serial
// port named: a converter that is not the board is asked, closed and given
// back to its kernel driver; the board is opened behind it.
#include <algorithm>

#include "board_session.h"
#include "usb_session.h"

namespace e2e {
namespace {

using usbtest::Only;
using usbtest::TestBus;

constexpr const char *kForeignSerial = "FT0THER1";

// Longer than one packet's 62 data bytes, so that the reply crosses a packet
// boundary and its frame breaks wherever status bytes were left in.
const std::string kLongBoardInfo =
    "TQ-735 controller, outputs OUT1-OUT6 and ENABLE, thermometers TH1-TH4, fan and alarm";

// The driver events of a converter's whole log.
std::vector<std::string> DriverEvents(const std::string &serial)
{
    return Only(TestBus().Events(serial), {"detach-kernel-driver", "attach-kernel-driver"});
}

class UsbDiscovery : public testing::Test {
protected:
    void SetUp() override { UseNoPorts(); }
};

TEST_F(UsbDiscovery, PassesAForeignConverterAndOpensTheBoardBehindIt)
{
    static_assert(sizeof "TQ-735" < 62);
    ASSERT_GT(kLongBoardInfo.size(), 62u);
    SimulatorProcess board({"--info", kLongBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    TestBus().Plug(kForeignSerial, "USB <-> Serial");
    TestBus().Plug(usbtest::kBoardSerial, usbtest::kConverterDescription, board.Pty());

    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), kLongBoardInfo);
    // The foreign converter is back with its driver while the board is open.
    EXPECT_EQ(DriverEvents(kForeignSerial),
              (std::vector<std::string>{"detach-kernel-driver", "attach-kernel-driver"}));
    EXPECT_EQ(DriverEvents(usbtest::kBoardSerial),
              std::vector<std::string>{"detach-kernel-driver"});

    EXPECT_TRUE(TQ735_CloseDevice());
    EXPECT_EQ(DriverEvents(usbtest::kBoardSerial),
              (std::vector<std::string>{"detach-kernel-driver", "attach-kernel-driver"}));
    ASSERT_EQ(board.Stop(), 0);
    EXPECT_EQ(board.Stats()["requests"], 2) << "the identity query and our own";
    EXPECT_EQ(board.Stats()["corrupt"], 0);
}

TEST_F(UsbDiscovery, AForeignConverterIsAskedOnceAndThenLeftToItsDriver)
{
    TestBus().Plug(kForeignSerial, "USB <-> Serial");

    EXPECT_FALSE(TQ735_OpenDevice());
    const auto events = TestBus().Events(kForeignSerial);
    EXPECT_EQ(Only(events, {"write"}).size(), 1u) << "one identity query";
    EXPECT_EQ(DriverEvents(kForeignSerial),
              (std::vector<std::string>{"detach-kernel-driver", "attach-kernel-driver"}));
    EXPECT_EQ(events.back(), "close");
}

TEST_F(UsbDiscovery, ABoardWithAnotherIdentityIsNoBoard)
{
    SimulatorProcess other({"--info", "OTHER DEVICE"});
    ASSERT_FALSE(other.Pty().empty()) << other.StandardError();
    TestBus().Plug(kForeignSerial, "USB <-> Serial", other.Pty());

    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(LastError(), "") << "the identity query itself went well";
    EXPECT_EQ(DriverEvents(kForeignSerial),
              (std::vector<std::string>{"detach-kernel-driver", "attach-kernel-driver"}));
    ASSERT_EQ(other.Stop(), 0);
    EXPECT_EQ(other.Stats()["requests"], 1);
}

// D2XX_USB for one test.
class UsbSetting {
public:
    explicit UsbSetting(const char *value) { setenv("D2XX_USB", value, 1); }
    ~UsbSetting() { unsetenv("D2XX_USB"); }
    UsbSetting(const UsbSetting &) = delete;
    UsbSetting &operator=(const UsbSetting &) = delete;
};

TEST_F(UsbDiscovery, UsbOffLeavesEveryConverterAlone)
{
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    TestBus().Plug(usbtest::kBoardSerial, usbtest::kConverterDescription, board.Pty());
    const UsbSetting off("off");

    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(DriverEvents(usbtest::kBoardSerial), std::vector<std::string>{});
    ASSERT_EQ(board.Stop(), 0);
    EXPECT_EQ(board.Stats()["requests"], 0);
}

TEST_F(UsbDiscovery, ASerialListProbesOnlyThoseConverters)
{
    SimulatorProcess board({"--info", kBoardInfo});
    ASSERT_FALSE(board.Pty().empty()) << board.StandardError();
    TestBus().Plug(kForeignSerial, "USB <-> Serial");
    TestBus().Plug(usbtest::kBoardSerial, usbtest::kConverterDescription, board.Pty());
    const UsbSetting only((std::string("NOSUCH01,") + usbtest::kBoardSerial).c_str());

    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
    EXPECT_EQ(Info(), kBoardInfo);
    EXPECT_TRUE(TQ735_CloseDevice());
    EXPECT_EQ(DriverEvents(kForeignSerial), std::vector<std::string>{}) << "never taken";
    EXPECT_EQ(Only(TestBus().Events(kForeignSerial), {"write"}).size(), 0u);
}

TEST_F(UsbDiscovery, ASerialListWithNoConverterOfThoseIsNoBoard)
{
    TestBus().Plug(kForeignSerial, "USB <-> Serial");
    const UsbSetting only("NOSUCH01");
    EXPECT_FALSE(TQ735_OpenDevice());
    EXPECT_EQ(DriverEvents(kForeignSerial), std::vector<std::string>{});
}

TEST_F(UsbDiscovery, NoConverterOnTheBusIsNoBoard)
{
    EXPECT_FALSE(TQ735_OpenDevice());
}

} // namespace
} // namespace e2e
