// The pieces of the D2XX stand-in that the entry points only reach
// through hardware or the kernel.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"
#include "device_choice.h"
#include "device_list.h"
#include "network_address.h"
#include "line_format.h"
#include "receive_queue.h"
#include "serial_port.h"
#include "usb_port.h"

namespace d2xx {
namespace {

TEST(LatencyTimerPath, OnlyCanonicalTtyUsbNamesHaveOne)
{
    EXPECT_EQ(latencyTimerPath("/dev/ttyUSB0"),
              std::optional<std::string>("/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"));
    EXPECT_EQ(latencyTimerPath("/dev/ttyUSB17"),
              std::optional<std::string>("/sys/bus/usb-serial/devices/ttyUSB17/latency_timer"));
    for (const char *path :
         {"ttyUSB0", "ttyUSB0/../x", "/dev/ttyUSB0/../x", "/dev/ttyUSB0/", "/dev/ttyUSB",
          "/dev/ttyUSB1a", "/dev/ttyUSB-1", "/dev/ttyUSB 1", "/dev/ttyUSB1234567", "/dev/ttyACM0",
          "/dev/pts/3", "/tmp/dev/ttyUSB0", "/dev//ttyUSB0", ""}) {
        EXPECT_EQ(latencyTimerPath(path), std::nullopt) << path;
    }
}

class LatencyTimerAttribute : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    void holding(const std::string &value) { std::ofstream(path) << value; }
    std::string held() const
    {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    const std::string path = ::testing::TempDir() + "tq735_latency_timer_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(LatencyTimerAttribute, IsWrittenWhenItHoldsAnotherValue)
{
    holding("16\n");
    EXPECT_EQ(setLatencyTimerAt(path, 2), FT_OK);
    EXPECT_EQ(held(), "2\n");
}

TEST_F(LatencyTimerAttribute, IsLeftAloneWhenItHoldsTheValue)
{
    holding("2"); // as a udev rule leaves it, and without a newline
    EXPECT_EQ(setLatencyTimerAt(path, 2), FT_OK);
    EXPECT_EQ(held(), "2");
}

TEST_F(LatencyTimerAttribute, MissingIsNoFailureAndStaysMissing)
{
    EXPECT_EQ(setLatencyTimerAt(path, 2), FT_OK);
    EXPECT_FALSE(std::ifstream(path).is_open());
}

// sysfs refuses writes to a read-only attribute even to root, as it refuses
// latency_timer to a user without the udev rule.
TEST_F(LatencyTimerAttribute, OneThisUserMayNotWriteIsNoFailure)
{
    const std::string readOnly = "/sys/devices/system/cpu/possible";
    ASSERT_TRUE(std::ifstream(readOnly).is_open()) << "no read-only sysfs attribute to try";
    ASSERT_FALSE(std::ofstream(readOnly).is_open()) << "this user may write " << readOnly;
    EXPECT_EQ(setLatencyTimerAt(readOnly, 2), FT_OK);
}

TEST_F(LatencyTimerAttribute, OneThatCannotBeWrittenForOtherReasonsFails)
{
    EXPECT_EQ(setLatencyTimerAt(::testing::TempDir(), 2), FT_IO_ERROR) << "a directory";
}

TEST(PortList, SplitsAtColonsAndSkipsEmptyEntries)
{
    using Paths = std::vector<std::string>;
    EXPECT_EQ(splitPortList(""), Paths{});
    EXPECT_EQ(splitPortList(":::"), Paths{});
    EXPECT_EQ(splitPortList("/dev/pts/1"), Paths{"/dev/pts/1"});
    EXPECT_EQ(splitPortList("/dev/pts/1:/dev/ttyUSB0"), (Paths{"/dev/pts/1", "/dev/ttyUSB0"}));
    EXPECT_EQ(splitPortList(":a::b:"), (Paths{"a", "b"}));
}

// A network port's address keeps its colons; the list still splits around it.
TEST(PortList, NetworkPortsKeepTheirColons)
{
    using Paths = std::vector<std::string>;
    const struct {
        const char *list;
        Paths ports;
    } cases[] = {
        {"rfc2217://host:2000", {"rfc2217://host:2000"}},
        {"/dev/pts/1:tcp://10.0.0.1:4001:/dev/pts/2",
         {"/dev/pts/1", "tcp://10.0.0.1:4001", "/dev/pts/2"}},
        {"rfc2217://[::1]:2000:tcp://[fe80::1]:7", {"rfc2217://[::1]:2000", "tcp://[fe80::1]:7"}},
        {"rfc2217://[::1", {"rfc2217://[::1"}},
        {"tcp://host", {"tcp://host"}},
        {"a:tcp://h:1:", {"a", "tcp://h:1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitPortList(c.list), c.ports) << c.list;
}

TEST(PortList, JoinsWhatReadsBackAsItself)
{
    using Paths = std::vector<std::string>;
    const Paths ports = {"/dev/pts/1", "rfc2217://[::1]:2000", "tcp://host:23"};
    const auto list = joinPortList(ports);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(splitPortList(*list), ports);
    for (const Paths &unwritable : {Paths{"/tmp/a:b"}, Paths{""}, Paths{"rfc2217://h:1:2"}})
        EXPECT_FALSE(joinPortList(unwritable).has_value()) << unwritable[0];
}

TEST(NetworkAddress, ReadsHostAndPortOfEachScheme)
{
    const struct {
        const char *name;
        std::optional<NetworkAddress> address;
    } cases[] = {
        {"rfc2217://127.0.0.1:2000", NetworkAddress{NetworkProtocol::Rfc2217, "127.0.0.1", "2000"}},
        {"tcp://bench-3.lab:65535", NetworkAddress{NetworkProtocol::RawTcp, "bench-3.lab", "65535"}},
        {"rfc2217://[::1]:1", NetworkAddress{NetworkProtocol::Rfc2217, "::1", "1"}},
        {"rfc2217://host:0", std::nullopt},
        {"rfc2217://host:65536", std::nullopt},
        {"rfc2217://host:99999999999999999999", std::nullopt},
        {"rfc2217://host:", std::nullopt},
        {"rfc2217://host", std::nullopt},
        {"rfc2217://:2000", std::nullopt},
        {"rfc2217://[::1]2000", std::nullopt},
        {"rfc2217://[host]:2000", std::nullopt},
        {"rfc2217://::1:2000", std::nullopt},
        {"tcp://h/x:1", std::nullopt},
        {"tcp://h:1x", std::nullopt},
        {"/dev/pts/1", std::nullopt},
        {"telnet://h:1", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto parsed = parseNetworkAddress(c.name);
        ASSERT_EQ(parsed.has_value(), c.address.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->protocol, c.address->protocol) << c.name;
            EXPECT_EQ(parsed->host, c.address->host) << c.name;
            EXPECT_EQ(parsed->port, c.address->port) << c.name;
        }
    }
}

TEST(PortProblem, NamesWhyASerialPortDidNotOpen)
{
    const struct {
        std::string name;
        std::string problem;
    } cases[] = {
        {"/nonexistent/port", "does not exist"},
        {"/dev/null", "not a terminal"},
        {"tcp://host", "not a network address of the form rfc2217://HOST:PORT or tcp://HOST:PORT"},
    };
    for (const auto &c : cases) {
        const OpenedPort opened = openNamedPort(c.name);
        EXPECT_EQ(opened.port, nullptr) << c.name;
        EXPECT_EQ(opened.problem, c.problem) << c.name;
    }
}

TEST(LineFormat, ReadsTheD2xxCodes)
{
    struct Case {
        uint8_t word, stop, parity;
        unsigned dataBits, stopBits;
        Parity expected;
    };
    for (const Case &c : {Case{8, 0, 0, 8, 1, Parity::None}, Case{7, 2, 1, 7, 2, Parity::Odd},
                          Case{8, 0, 2, 8, 1, Parity::Even}, Case{8, 2, 3, 8, 2, Parity::Mark},
                          Case{7, 0, 4, 7, 1, Parity::Space}}) {
        const auto format = lineFormatFromD2xx(c.word, c.stop, c.parity);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->dataBits, c.dataBits);
        EXPECT_EQ(format->stopBits, c.stopBits);
        EXPECT_EQ(format->parity, c.expected);
    }
    for (const auto &[word, stop, parity] : std::vector<std::tuple<int, int, int>>{
             {5, 0, 0}, {6, 0, 0}, {9, 0, 0}, {8, 1, 0}, {8, 3, 0}, {8, 0, 5}, {8, 0, 255}}) {
        EXPECT_EQ(lineFormatFromD2xx(static_cast<uint8_t>(word), static_cast<uint8_t>(stop),
                                     static_cast<uint8_t>(parity)),
                  std::nullopt)
            << word << ' ' << stop << ' ' << parity;
    }
}

TEST(LineFormat, BecomesTermiosFlags)
{
    struct Case {
        LineFormat format;
        tcflag_t flags; // of CSIZE | CSTOPB | PARENB | PARODD | CMSPAR
    };
    const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
    for (const Case &c : {Case{{8, 1, Parity::None}, CS8},
                          Case{{7, 2, Parity::Even}, CS7 | CSTOPB | PARENB},
                          Case{{8, 1, Parity::Odd}, CS8 | PARENB | PARODD},
                          Case{{8, 1, Parity::Mark}, CS8 | PARENB | CMSPAR | PARODD},
                          Case{{7, 1, Parity::Space}, CS7 | PARENB | CMSPAR}}) {
        termios attributes{};
        attributes.c_cflag = mask | CLOCAL | CREAD; // every flag set before
        applyLineFormat(attributes, c.format);
        EXPECT_EQ(attributes.c_cflag & mask, c.flags);
        EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    }
}

TEST(TermiosSpeed, KnowsTheStandardRatesOnly)
{
    EXPECT_EQ(termiosSpeed(300), std::optional<speed_t>(B300));
    EXPECT_EQ(termiosSpeed(38400), std::optional<speed_t>(B38400));
    EXPECT_EQ(termiosSpeed(115200), std::optional<speed_t>(B115200));
    EXPECT_EQ(termiosSpeed(3000000), std::optional<speed_t>(B3000000));
    for (const uint32_t baud : {0u, 1u, 38401u, 250000u, 4000001u, UINT32_MAX})
        EXPECT_EQ(termiosSpeed(baud), std::nullopt) << baud;
}

TEST(Deadline, ZeroMeansNone)
{
    const Deadline none = Deadline::in(0);
    EXPECT_FALSE(none.expired());
    EXPECT_EQ(none.remainingMs(), std::nullopt);
    EXPECT_EQ(none.pollTimeout(), -1);
}

TEST(Deadline, CountsDownInMilliseconds)
{
    const Deadline soon = Deadline::in(50);
    EXPECT_FALSE(soon.expired());
    ASSERT_TRUE(soon.remainingMs());
    EXPECT_GT(*soon.remainingMs(), 0u);
    EXPECT_LE(*soon.remainingMs(), 50u);
    EXPECT_GT(soon.pollTimeout(), 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(soon.expired());
    EXPECT_EQ(soon.remainingMs(), std::optional<uint64_t>(0));
    EXPECT_EQ(soon.pollTimeout(), 0);
}

TEST(ReceiveQueue, HandsOutRefilledBytesInOrderAcrossTakes)
{
    ReceiveQueue queue;
    uint8_t out[8] = {};
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.take(out, sizeof out), 0u);

    const uint8_t arrived[] = {1, 2, 3, 4, 5};
    std::copy(std::begin(arrived), std::end(arrived), queue.refillSpace());
    queue.refilled(sizeof arrived);
    EXPECT_EQ(queue.take(out, 2), 2u);
    EXPECT_EQ(queue.take(out + 2, 1), 1u);
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(queue.take(out + 3, 5), 2u) << "only what is queued";
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(arrived, arrived + 5));

    queue.refillSpace()[0] = 9;
    queue.refilled(1);
    EXPECT_EQ(queue.take(out, 8), 1u);
    EXPECT_EQ(out[0], 9);
}

TEST(ReceiveQueue, ClearDropsWhatWasQueued)
{
    ReceiveQueue queue;
    queue.refillSpace();
    queue.refilled(100);
    uint8_t out[1];
    ASSERT_EQ(queue.take(out, 1), 1u);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.take(out, 1), 0u);
}

TEST(ReceiveQueue, NeverHoldsMoreThanItsCapacity)
{
    ReceiveQueue queue;
    queue.refillSpace();
    queue.refilled(ReceiveQueue::kCapacity + 10);
    std::vector<uint8_t> out(ReceiveQueue::kCapacity + 10);
    EXPECT_EQ(queue.take(out.data(), out.size()), ReceiveQueue::kCapacity);
}

TEST(UsbConverters, IndexPastTheLastOneOpensNothing)
{
    const size_t count = countUsbConverters();
    EXPECT_EQ(openUsbConverter(count), nullptr);
    EXPECT_EQ(openUsbConverter(count + 1000), nullptr);
}

} // namespace
} // namespace d2xx
