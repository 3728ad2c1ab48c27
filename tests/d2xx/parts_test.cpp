// The pieces of the D2XX stand-in that the entry points only reach
// through hardware or the kernel.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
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
#include "open_devices.h"
#include "receive_queue.h"
#include "serial_port.h"
#include "usb_port.h"

namespace d2xx {
namespace {

// Only "/dev/ttyUSB" followed by a run of digits maps to the sysfs attribute. Relative paths,
// "..", trailing or doubled slashes, other tty kinds, signs, spaces, letters and a seven-digit
// number all give nullopt, while one and two digits pass.
TEST(LatencyTimerPath, OnlyCanonicalTtyUsbNamesHaveOne)
{
    EXPECT_EQ(LatencyTimerPath("/dev/ttyUSB0"),
              std::optional<std::string>("/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"));
    EXPECT_EQ(LatencyTimerPath("/dev/ttyUSB17"),
              std::optional<std::string>("/sys/bus/usb-serial/devices/ttyUSB17/latency_timer"));
    for (const char *path :
         {"ttyUSB0", "ttyUSB0/../x", "/dev/ttyUSB0/../x", "/dev/ttyUSB0/", "/dev/ttyUSB",
          "/dev/ttyUSB1a", "/dev/ttyUSB-1", "/dev/ttyUSB 1", "/dev/ttyUSB1234567", "/dev/ttyACM0",
          "/dev/pts/3", "/tmp/dev/ttyUSB0", "/dev//ttyUSB0", ""}) {
        EXPECT_EQ(LatencyTimerPath(path), std::nullopt) << path;
    }
}

// Each test gets its own temporary file, named after the test, so a file left by one test never
// feeds the next. TearDown removes it, and std::remove on a file that was never made just fails
// quietly.
class LatencyTimerAttribute : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }

    // Writes the value exactly as given, with no newline added, so a test can hold either "16\n"
    // or a bare "2".
    void Holding(const std::string &value) { std::ofstream(path_) << value; }
    std::string Held() const
    {
        std::ifstream file(path_);
        // Reads the whole file, newline included, so a test can tell whether SetLatencyTimerAt
        // wrote anything.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The test name is read while the fixture is built, and gtest builds a new fixture for each
    // test.
    const std::string path_ = ::testing::TempDir() + "tq735_latency_timer_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(LatencyTimerAttribute, IsWrittenWhenItHoldsAnotherValue)
{
    Holding("16\n");
    EXPECT_EQ(SetLatencyTimerAt(path_, 2), FT_OK);
    // The other value is replaced by the decimal number and a newline.
    EXPECT_EQ(Held(), "2\n");
}

TEST_F(LatencyTimerAttribute, IsLeftAloneWhenItHoldsTheValue)
{
    Holding("2"); // as a udev rule leaves it, and without a newline
    // "2" with no newline counts as equal to 2, so the file stays byte for byte as it was.
    EXPECT_EQ(SetLatencyTimerAt(path_, 2), FT_OK);
    EXPECT_EQ(Held(), "2");
}

TEST_F(LatencyTimerAttribute, MissingIsNoFailureAndStaysMissing)
{
    // A missing attribute is no failure, and no file gets created in its place.
    EXPECT_EQ(SetLatencyTimerAt(path_, 2), FT_OK);
    EXPECT_FALSE(std::ifstream(path_).is_open());
}

// sysfs refuses writes to a read-only attribute even to root, as it refuses
// latency_timer to a user without the udev rule.
TEST_F(LatencyTimerAttribute, OneThisUserMayNotWriteIsNoFailure)
{
    // The two ASSERTs stop the test with a failure, rather than a pass that proves nothing, when
    // the machine has no such file or this user may write it.
    const std::string read_only = "/sys/devices/system/cpu/possible";
    ASSERT_TRUE(std::ifstream(read_only).is_open()) << "no read-only sysfs attribute to try";
    ASSERT_FALSE(std::ofstream(read_only).is_open()) << "this user may write " << read_only;
    EXPECT_EQ(SetLatencyTimerAt(read_only, 2), FT_OK);
}

TEST_F(LatencyTimerAttribute, OneThatCannotBeWrittenForOtherReasonsFails)
{
    // Opening a directory for writing fails for a reason other than permission, and that becomes
    // FT_IO_ERROR.
    EXPECT_EQ(SetLatencyTimerAt(::testing::TempDir(), 2), FT_IO_ERROR) << "a directory";
}

TEST(PortList, SplitsAtColonsAndSkipsEmptyEntries)
{
    using Paths = std::vector<std::string>;
    // An empty list and a list of colons alone both give no entries. Empty entries between colons
    // are dropped, as ":a::b:" giving {"a", "b"} shows.
    EXPECT_EQ(SplitPortList(""), Paths{});
    EXPECT_EQ(SplitPortList(":::"), Paths{});
    EXPECT_EQ(SplitPortList("/dev/pts/1"), Paths{"/dev/pts/1"});
    EXPECT_EQ(SplitPortList("/dev/pts/1:/dev/ttyUSB0"), (Paths{"/dev/pts/1", "/dev/ttyUSB0"}));
    EXPECT_EQ(SplitPortList(":a::b:"), (Paths{"a", "b"}));
}

// A network port's address keeps its colons; the list still splits around it.
TEST(PortList, NetworkPortsKeepTheirColons)
{
    using Paths = std::vector<std::string>;
    // After a network address's port, the next colon starts a new entry. Colons inside brackets
    // belong to an IPv6 host. An unclosed bracket, or an address with no port, stays one entry,
    // and a trailing colon adds nothing.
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
        EXPECT_EQ(SplitPortList(c.list), c.ports) << c.list;
}

TEST(PortList, JoinsWhatReadsBackAsItself)
{
    using Paths = std::vector<std::string>;
    // The list mixes a path and both schemes, one of them with an IPv6 host.
    const Paths ports = {"/dev/pts/1", "rfc2217://[::1]:2000", "tcp://host:23"};
    const auto list = JoinPortList(ports);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(SplitPortList(*list), ports);
    // Join refuses any entry that would not split back to itself: a path holding a colon, an empty
    // entry, or an address with more colon text after its port.
    for (const Paths &unwritable : {Paths{"/tmp/a:b"}, Paths{""}, Paths{"rfc2217://h:1:2"}})
        EXPECT_FALSE(JoinPortList(unwritable).has_value()) << unwritable[0];
}

// The port must be decimal, with no trailing text, and within 1 to 65535. An IPv6 host must be
// bracketed, and the brackets are dropped from host; a bracket must hold an IPv6 address, and a
// colon outside brackets is refused. A '/' in the host, an empty host and any scheme other than
// rfc2217 or tcp also give nullopt.
TEST(NetworkAddress, ReadsHostAndPortOfEachScheme)
{
    const struct {
        const char *name;
        std::optional<NetworkAddress> address;
    } cases[] = {
        {"rfc2217://127.0.0.1:2000",
         NetworkAddress{NetworkProtocol::kRfc2217, "127.0.0.1", "2000"}},
        {"tcp://bench-3.lab:65535",
         NetworkAddress{NetworkProtocol::kRawTcp, "bench-3.lab", "65535"}},
        {"rfc2217://[::1]:1", NetworkAddress{NetworkProtocol::kRfc2217, "::1", "1"}},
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
        const auto parsed = ParseNetworkAddress(c.name);
        // ASSERT rather than EXPECT, so a case whose presence disagrees stops before c.address is
        // dereferenced.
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
    // OpenNamedPort returns a null port with a readable reason: a missing path, a device that is
    // not a terminal, and a network name without a port each give their own text.
    for (const auto &c : cases) {
        const OpenedPort opened = OpenNamedPort(c.name);
        EXPECT_EQ(opened.port, nullptr) << c.name;
        EXPECT_EQ(opened.problem, c.problem) << c.name;
    }
}

// Word length 7 or 8; stop code 0 is one stop bit and 2 is two; parity codes 0 to 4 are none, odd,
// even, mark and space.
TEST(LineFormat, ReadsTheD2xxCodes)
{
    struct Case {
        uint8_t word, stop, parity;
        unsigned data_bits, stop_bits;
        Parity expected;
    };
    for (const Case &c : {Case{8, 0, 0, 8, 1, Parity::kNone}, Case{7, 2, 1, 7, 2, Parity::kOdd},
                          Case{8, 0, 2, 8, 1, Parity::kEven}, Case{8, 2, 3, 8, 2, Parity::kMark},
                          Case{7, 0, 4, 7, 1, Parity::kSpace}}) {
        const auto format = LineFormatFromD2xx(c.word, c.stop, c.parity);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->data_bits, c.data_bits);
        EXPECT_EQ(format->stop_bits, c.stop_bits);
        EXPECT_EQ(format->parity, c.expected);
    }
    // Five or six data bits, stop code 1 or 3, and parity code 5 or above all give nullopt. The
    // ints are cast to uint8_t, so 255 reaches the function unchanged.
    for (const auto &[word, stop, parity] : std::vector<std::tuple<int, int, int>>{
             {5, 0, 0}, {6, 0, 0}, {9, 0, 0}, {8, 1, 0}, {8, 3, 0}, {8, 0, 5}, {8, 0, 255}}) {
        EXPECT_EQ(LineFormatFromD2xx(static_cast<uint8_t>(word), static_cast<uint8_t>(stop),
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
    // The mask covers only the fields ApplyLineFormat is meant to set.
    const tcflag_t mask = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
    // Mark parity is CMSPAR with PARODD, and space parity is CMSPAR without it.
    for (const Case &c :
         {Case{{8, 1, Parity::kNone}, CS8}, Case{{7, 2, Parity::kEven}, CS7 | CSTOPB | PARENB},
          Case{{8, 1, Parity::kOdd}, CS8 | PARENB | PARODD},
          Case{{8, 1, Parity::kMark}, CS8 | PARENB | CMSPAR | PARODD},
          Case{{7, 1, Parity::kSpace}, CS7 | PARENB | CMSPAR}}) {
        termios attributes{};
        // Setting every masked flag first shows that ApplyLineFormat clears the ones a format does
        // not want, and the CLOCAL | CREAD check shows it keeps bits outside the mask.
        attributes.c_cflag = mask | CLOCAL | CREAD; // every flag set before
        ApplyLineFormat(attributes, c.format);
        EXPECT_EQ(attributes.c_cflag & mask, c.flags);
        EXPECT_EQ(attributes.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    }
}

// Only rates that have their own Bxxx constant are known. Rates between standards, such as 38401
// and 250000, are refused, and so are 0 and anything above 3000000.
TEST(TermiosSpeed, KnowsTheStandardRatesOnly)
{
    EXPECT_EQ(TermiosSpeed(300), std::optional<speed_t>(B300));
    EXPECT_EQ(TermiosSpeed(38400), std::optional<speed_t>(B38400));
    EXPECT_EQ(TermiosSpeed(115200), std::optional<speed_t>(B115200));
    EXPECT_EQ(TermiosSpeed(3000000), std::optional<speed_t>(B3000000));
    for (const uint32_t baud : {0u, 1u, 38401u, 250000u, 4000001u, UINT32_MAX})
        EXPECT_EQ(TermiosSpeed(baud), std::nullopt) << baud;
}

TEST(Deadline, ZeroMeansNone)
{
    // Zero means no deadline: it never expires, has no remaining count, and gives poll() -1, which
    // poll takes as wait forever.
    const Deadline none = Deadline::In(0);
    EXPECT_FALSE(none.Expired());
    EXPECT_EQ(none.RemainingMs(), std::nullopt);
    EXPECT_EQ(none.PollTimeout(), -1);
}

TEST(Deadline, CountsDownInMilliseconds)
{
    const Deadline soon = Deadline::In(50);
    EXPECT_FALSE(soon.Expired());
    ASSERT_TRUE(soon.RemainingMs());
    EXPECT_GT(*soon.RemainingMs(), 0u);
    EXPECT_LE(*soon.RemainingMs(), 50u);
    EXPECT_GT(soon.PollTimeout(), 0);

    // Sleeping 60 ms leaves 10 ms of slack past the 50 ms. After that the remaining count is 0
    // rather than nullopt, and the poll timeout is 0, which returns at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(soon.Expired());
    EXPECT_EQ(soon.RemainingMs(), std::optional<uint64_t>(0));
    EXPECT_EQ(soon.PollTimeout(), 0);
}

// A port that moves nothing and counts how many of its kind are open.
class CountedPort : public Port {
public:
    // The constructor raises the shared count and the destructor lowers it, so a test can tell
    // exactly when OpenDevices destroys a port.
    explicit CountedPort(int &open)
        : open_(open)
    {
        ++open_;
    }
    ~CountedPort() override { --open_; }
    // Read reports no bytes and Write reports every byte taken, both with FT_OK.
    Transfer Read(uint8_t *, size_t, const Deadline &) override { return {FT_OK, 0}; }
    Transfer Write(const uint8_t *, size_t size, const Deadline &) override
    {
        return {FT_OK, size};
    }
    FT_STATUS SetBaudRate(uint32_t) override { return FT_OK; }
    FT_STATUS SetLineFormat(const LineFormat &) override { return FT_OK; }
    FT_STATUS Purge(bool, bool) override { return FT_OK; }
    FT_STATUS SetLatencyTimer(uint8_t) override { return FT_OK; }

private:
    int &open_;
};

// Returns FT_OK only when Use reaches the callback, that is, when the handle names a live device;
// otherwise it returns Use's own refusal.
FT_STATUS UseIt(OpenDevices &devices, FT_HANDLE handle)
{
    return devices.Use(handle, [](Port &, Timeouts &) { return FT_OK; });
}

TEST(OpenDevices, AFullTableRefusesAndLeavesThePortToTheCaller)
{
    auto devices = std::make_unique<OpenDevices>();
    int open = 0;
    std::vector<FT_HANDLE> handles;
    // Add takes the unique_ptr by reference and empties it when the port is stored.
    for (size_t i = 0; i < OpenDevices::kSlots; ++i) {
        std::unique_ptr<Port> port = std::make_unique<CountedPort>(open);
        handles.push_back(devices->Add(port));
        ASSERT_NE(handles.back(), nullptr) << i;
        EXPECT_EQ(port, nullptr);
    }
    std::sort(handles.begin(), handles.end());
    // Once sorted, no two equal neighbours means every handle is distinct.
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());

    std::unique_ptr<Port> one_more = std::make_unique<CountedPort>(open);
    // On a full table Add returns nullptr and leaves the port with the caller: kSlots ports are
    // stored, plus one_more still alive.
    EXPECT_EQ(devices->Add(one_more), nullptr);
    EXPECT_NE(one_more, nullptr);
    EXPECT_EQ(open, static_cast<int>(OpenDevices::kSlots) + 1);

    // Remove destroys the port at once, as the count falling back to kSlots shows, and frees a
    // slot for one_more.
    ASSERT_TRUE(devices->Remove(handles[7]));
    EXPECT_EQ(open, static_cast<int>(OpenDevices::kSlots));
    EXPECT_NE(devices->Add(one_more), nullptr);
    for (const FT_HANDLE handle : handles)
        EXPECT_EQ(UseIt(*devices, handle), handle == handles[7] ? FT_INVALID_HANDLE : FT_OK);
}

TEST(OpenDevices, AHandleOfAClosedDeviceNeverReachesTheNextInItsSlot)
{
    auto devices = std::make_unique<OpenDevices>();
    int open = 0;
    std::unique_ptr<Port> port = std::make_unique<CountedPort>(open);
    // A handle carries more than its slot: after a Remove and a new Add, the old value still fails
    // for both Use and Remove.
    const FT_HANDLE first = devices->Add(port);
    ASSERT_TRUE(devices->Remove(first));
    EXPECT_EQ(open, 0);
    // A second Remove of the same handle returns false and destroys nothing.
    EXPECT_FALSE(devices->Remove(first));

    port = std::make_unique<CountedPort>(open);
    const FT_HANDLE second = devices->Add(port);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(UseIt(*devices, first), FT_INVALID_HANDLE);
    EXPECT_FALSE(devices->Remove(first));
    EXPECT_EQ(UseIt(*devices, second), FT_OK);
    // A null handle and values that were never issued are refused without touching memory.
    for (const FT_HANDLE made_up : {FT_HANDLE{nullptr}, FT_HANDLE(reinterpret_cast<void *>(1)),
                                    FT_HANDLE(reinterpret_cast<void *>(~uintptr_t{0}))})
        EXPECT_EQ(UseIt(*devices, made_up), FT_INVALID_HANDLE) << made_up;
}

TEST(OpenDevices, ACloseWaitsForTheCallThatHoldsTheDevice)
{
    auto devices = std::make_unique<OpenDevices>();
    int open = 0;
    std::unique_ptr<Port> port = std::make_unique<CountedPort>(open);
    const FT_HANDLE handle = devices->Add(port);
    std::atomic<bool> in_call{false};
    int open_at_the_end_of_the_call = -1;
    // The callback sleeps while holding the device, and records the open count just before it
    // returns.
    std::thread caller([&] {
        devices->Use(handle, [&](Port &, Timeouts &) {
            in_call = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            open_at_the_end_of_the_call = open;
            return FT_OK;
        });
    });
    // Spin until the callback has started, so that Remove really overlaps a running call.
    while (!in_call)
        std::this_thread::yield();
    // Remove waits for the call to end before destroying the port, so the callback still sees one
    // port open.
    EXPECT_TRUE(devices->Remove(handle));
    caller.join();
    EXPECT_EQ(open_at_the_end_of_the_call, 1) << "the port closed under a running call";
    EXPECT_EQ(open, 0);
    EXPECT_EQ(UseIt(*devices, handle), FT_INVALID_HANDLE);
}

TEST(OpenDevices, CallsOnOneHandleRunOneAtATime)
{
    auto devices = std::make_unique<OpenDevices>();
    int open = 0;
    std::unique_ptr<Port> port = std::make_unique<CountedPort>(open);
    const FT_HANDLE handle = devices->Add(port);
    constexpr int kThreads = 4;
    constexpr int kCalls = 2000;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int calls = 0; // only ever touched under the slot's lock
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                devices->Use(handle, [&](Port &, Timeouts &) {
                    if (inside.fetch_add(1) != 0)
                        ++overlaps;
                    // A plain int increment: if two callbacks ran at once, updates could be lost
                    // and the total would fall short of kThreads * kCalls.
                    ++calls;
                    // Long enough now and then for the others to queue up.
                    if (i % 64 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    inside.fetch_sub(1);
                    return FT_OK;
                });
            }
        });
    }
    for (auto &caller : callers)
        caller.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(calls, kThreads * kCalls);
}

TEST(ReceiveQueue, HandsOutRefilledBytesInOrderAcrossTakes)
{
    // RefillSpace gives a place to write new bytes, Refilled(n) says how many were written, and
    // Take copies out up to the asked size in arrival order, returning the count.
    ReceiveQueue queue;
    uint8_t out[8] = {};
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Take(out, sizeof out), 0u);

    const uint8_t arrived[] = {1, 2, 3, 4, 5};
    std::copy(std::begin(arrived), std::end(arrived), queue.RefillSpace());
    queue.Refilled(sizeof arrived);
    EXPECT_EQ(queue.Take(out, 2), 2u);
    EXPECT_EQ(queue.Take(out + 2, 1), 1u);
    EXPECT_FALSE(queue.Empty());
    // Five were asked for but only two remain, so Take returns 2.
    EXPECT_EQ(queue.Take(out + 3, 5), 2u) << "only what is queued";
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(arrived, arrived + 5));

    // After the queue has been emptied, fresh bytes are taken in again and handed out first.
    queue.RefillSpace()[0] = 9;
    queue.Refilled(1);
    EXPECT_EQ(queue.Take(out, 8), 1u);
    EXPECT_EQ(out[0], 9);
}

TEST(ReceiveQueue, ClearDropsWhatWasQueued)
{
    ReceiveQueue queue;
    // The pointer is not used; the 100 queued bytes count, not their values.
    queue.RefillSpace();
    queue.Refilled(100);
    uint8_t out[1];
    ASSERT_EQ(queue.Take(out, 1), 1u);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Take(out, 1), 0u);
}

TEST(ReceiveQueue, NeverHoldsMoreThanItsCapacity)
{
    ReceiveQueue queue;
    queue.RefillSpace();
    // Refilled with more than kCapacity keeps only kCapacity bytes.
    queue.Refilled(ReceiveQueue::kCapacity + 10);
    std::vector<uint8_t> out(ReceiveQueue::kCapacity + 10);
    EXPECT_EQ(queue.Take(out.data(), out.size()), ReceiveQueue::kCapacity);
}

TEST(UsbConverters, IndexPastTheLastOneOpensNothing)
{
    // The tests expect index count and anything past it to open nothing, however many converters
    // the machine has.
    const size_t count = CountUsbConverters();
    EXPECT_EQ(OpenUsbConverter(count), nullptr);
    EXPECT_EQ(OpenUsbConverter(count + 1000), nullptr);
}

} // namespace
} // namespace d2xx
