// A serial port through D2XX, with a pseudo-terminal's master playing the
// device.
#include <chrono>
#include <ctime>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ftd2xx.h"
#include "pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
// Not a D2XX status: the test itself could not go on.
constexpr FT_STATUS kTestCouldNotGoOn = 100;
using std::chrono::milliseconds;

// Whole milliseconds since start, rounded down.
milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The pseudo-terminal's slave is put in the port list, and index_ is the converter count, so the
// pty is the first device after the converters. pty_ must be built before ports_, which reads its
// path. TearDown closes only a non-null handle, and tests that close it themselves set handle_ to
// null.
class SerialLink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FT_Open(index_, &handle_), FT_OK); }
    void TearDown() override
    {
        if (handle_) {
            EXPECT_EQ(FT_Close(handle_), FT_OK);
        }
    }

    // What FT_Read gives for up to `size` bytes.
    std::string Read(uint32_t size, FT_STATUS expected = FT_OK)
    {
        std::string bytes(size, '\0');
        // got starts above size, so an FT_Read that never sets the count fails EXPECT_LE, and the
        // min keeps resize within the buffer.
        uint32_t got = size + 1;
        EXPECT_EQ(FT_Read(handle_, bytes.data(), size, &got), expected);
        EXPECT_LE(got, size);
        bytes.resize(std::min(got, size));
        return bytes;
    }

    uint32_t Write(std::string bytes, FT_STATUS expected = FT_OK)
    {
        uint32_t written = 0;
        EXPECT_EQ(FT_Write(handle_, bytes.data(), static_cast<uint32_t>(bytes.size()), &written),
                  expected);
        return written;
    }

    // The status FT_Open gives in a child process. Neither TIOCEXCL nor
    // the tty's file mode holds root back, so a child of root first becomes
    // nobody and meets the port as an ordinary user does.
    FT_STATUS OpenInChild()
    {
        std::optional<std::pair<uid_t, gid_t>> nobody;
        // The IDs of nobody are looked up in the parent, before the fork.
        if (::geteuid() == 0) {
            const passwd *entry = ::getpwnam("nobody");
            if (!entry) {
                ADD_FAILURE() << "no user nobody to open the port as";
                return kTestCouldNotGoOn;
            }
            nobody = {entry->pw_uid, entry->pw_gid};
            pty_.AdmitEveryone();
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // Groups are dropped and the gid set before setuid, because once the process is nobody
            // it can no longer change groups.
            if (nobody && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->second) != 0 ||
                           ::setuid(nobody->first) != 0))
                ::_exit(kTestCouldNotGoOn);
            FT_HANDLE handle = nullptr;
            ::_exit(static_cast<int>(FT_Open(index_, &handle)));
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        // kTestCouldNotGoOn comes back when the child could not become nobody.
        return static_cast<FT_STATUS>(WEXITSTATUS(status));
    }

    PseudoTerminal pty_;
    PortsInEnvironment ports_{{pty_.SlavePath()}};
    int index_ = static_cast<int>(UsbConverterCount());
    FT_HANDLE handle_ = nullptr;
};

TEST_F(SerialLink, TakesTheDeviceLibrarysSetUp)
{
    EXPECT_EQ(FT_SetLatencyTimer(handle_, 2), FT_OK); // a pty has no timer: accepted, ignored
    EXPECT_EQ(FT_SetBaudRate(handle_, 38400), FT_OK);
    EXPECT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
    EXPECT_EQ(FT_SetTimeouts(handle_, 200, 200), FT_OK);
    EXPECT_EQ(FT_Purge(handle_, FT_PURGE_RX | FT_PURGE_TX), FT_OK);

    // The slave's attributes show what the library set on the tty.
    const termios line = pty_.SlaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), speed_t{B38400});
    EXPECT_EQ(cfgetispeed(&line), speed_t{B38400});
    EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(line.c_cflag & (CSTOPB | PARENB), 0u);
}

// The tty is opened raw: no line editing, echo, signals, CR translation, output processing or
// hardware flow control. VMIN and VTIME are both 0, so the library does its own waiting.
TEST_F(SerialLink, OpensRawWithoutFlowControl)
{
    const termios line = pty_.SlaveAttributes();
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(SerialLink, BaudRatesReachTheTty)
{
    for (const auto &[baud, speed] : std::vector<std::pair<uint32_t, speed_t>>{
             {9600, B9600}, {38400, B38400}, {115200, B115200}, {921600, B921600}}) {
        EXPECT_EQ(FT_SetBaudRate(handle_, baud), FT_OK) << baud;
        const termios line = pty_.SlaveAttributes();
        EXPECT_EQ(cfgetospeed(&line), speed) << baud;
    }
}

// A pty keeps only the stop bits of the line format; the other bits are
// covered where the termios flags are made.
TEST_F(SerialLink, StopBitsReachTheTty)
{
    ASSERT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_2, FT_PARITY_NONE), FT_OK);
    EXPECT_NE(pty_.SlaveAttributes().c_cflag & CSTOPB, 0u);
    ASSERT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE), FT_OK);
    EXPECT_EQ(pty_.SlaveAttributes().c_cflag & CSTOPB, 0u);
}

TEST_F(SerialLink, BytesGoBothWays)
{
    // The length is given because the bytes include a NUL, which would otherwise end the string.
    EXPECT_EQ(Write(std::string("\xC0\x00\x01\xFF", 4)), 4u);
    EXPECT_EQ(pty_.Receive(4, std::chrono::seconds(1)), std::string("\xC0\x00\x01\xFF", 4));

    pty_.Send(std::string("\xDB\xDC\x00", 3));
    ASSERT_EQ(FT_SetTimeouts(handle_, 1000, 1000), FT_OK);
    EXPECT_EQ(Read(3), std::string("\xDB\xDC\x00", 3));
}

// The 5000 ms read time-out is far longer than the pieces take, so a Read that waited for it would
// fail the time check.
TEST_F(SerialLink, ReadCollectsBytesArrivingInPieces)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 5000, 200), FT_OK);
    std::thread device([this] {
        for (const char *piece : {"ab", "cde", "f"}) {
            std::this_thread::sleep_for(milliseconds(30));
            pty_.Send(piece);
        }
    });
    const auto start = Clock::now();
    EXPECT_EQ(Read(6), "abcdef");
    EXPECT_LT(Since(start), milliseconds(5000)); // done when complete, not at the time-out
    device.join();
}

TEST_F(SerialLink, ReadWithoutTimeOutWaitsUntilDone)
{
    std::thread device([this] {
        std::this_thread::sleep_for(milliseconds(300));
        pty_.Send("z");
    });
    EXPECT_EQ(Read(1), "z"); // no FT_SetTimeouts yet: wait as long as it takes
    device.join();
}

struct ReadTimeout {
    uint32_t timeout_ms;
    std::string arriving;
    milliseconds within; // generous: a loaded machine may be slow to wake us
};

std::ostream &operator<<(std::ostream &out, const ReadTimeout &c)
{
    return out << c.timeout_ms << " ms with " << c.arriving.size() << " bytes";
}

class ReadTimeoutCase : public SerialLink, public ::testing::WithParamInterface<ReadTimeout> {};

// The time-out counts in milliseconds (VTIME would round up to tenths of
// a second) and ends the read with what came.
TEST_P(ReadTimeoutCase, EndsTheReadWithWhatCame)
{
    const auto &c = GetParam();
    ASSERT_EQ(FT_SetTimeouts(handle_, c.timeout_ms, 200), FT_OK);
    pty_.Send(c.arriving);
    const auto start = Clock::now();
    EXPECT_EQ(Read(static_cast<uint32_t>(c.arriving.size()) + 1), c.arriving);
    const auto waited = Since(start);
    EXPECT_GE(waited, milliseconds(c.timeout_ms));
    EXPECT_LT(waited, c.within);
}

// Each case is a time-out, the bytes sent, and an upper bound on the wait.
INSTANTIATE_TEST_SUITE_P(Timeouts, ReadTimeoutCase,
                         ::testing::Values(ReadTimeout{30, "", milliseconds(90)},
                                           ReadTimeout{50, "ab", milliseconds(95)},
                                           ReadTimeout{200, "", milliseconds(1000)},
                                           ReadTimeout{200, "xyz", milliseconds(1000)}));

TEST_F(SerialLink, WaitingForBytesTakesNoProcessorTime)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 300, 200), FT_OK);
    // std::clock counts processor time, so a wait that polled busily for the 300 ms would use far
    // more than 100 ms.
    const std::clock_t before = std::clock();
    EXPECT_EQ(Read(1), "");
    const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    EXPECT_LT(cpu_ms, 100.0);
}

TEST_F(SerialLink, WriteEndsAtTheTimeOutWhenNobodyReads)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 200, 100), FT_OK);
    // 4 MiB fills the pty's queues, so the write can only end at its 100 ms time-out, having
    // written some of it but not all.
    const std::string flood(4 << 20, 'w'); // far more than the tty queues hold
    const auto start = Clock::now();
    const uint32_t written = Write(flood);
    const auto waited = Since(start);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, flood.size());
    EXPECT_GE(waited, milliseconds(100));
    EXPECT_LT(waited, milliseconds(1000));
}

TEST_F(SerialLink, PurgeOfTheReceiveQueueDropsWhatCame)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 1000, 200), FT_OK);
    pty_.Send("old");
    // Reading one byte first makes sure the rest have arrived, so the purge really has something
    // to drop.
    ASSERT_EQ(Read(1), "o"); // the bytes have arrived
    ASSERT_EQ(FT_Purge(handle_, FT_PURGE_RX), FT_OK);
    ASSERT_EQ(FT_SetTimeouts(handle_, 100, 200), FT_OK);
    EXPECT_EQ(Read(2), "");
    pty_.Send("new");
    EXPECT_EQ(Read(3), "new");
}

// The driver's receive queue: bytes that came together cost one read from
// the line, whatever the reader asks for at a time.
TEST_F(SerialLink, OneReadTakesEverythingWaiting)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 1000, 200), FT_OK);
    const std::string reply("\xC0\x0C\x06\x00\x19\x1A\x1B\x1C\x00\x5A", 10);
    pty_.Send(reply);
    const auto arrival = Clock::now() + milliseconds(1000);
    // Wait until all ten bytes sit on the slave, so the first Read has the whole reply within
    // reach.
    while (pty_.WaitingOnSlave() < reply.size() && Clock::now() < arrival)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(pty_.WaitingOnSlave(), reply.size());

    std::string served = Read(1);
    EXPECT_EQ(pty_.WaitingOnSlave(), 0u) << "the first byte fetched the whole reply";
    for (size_t i = 1; i < reply.size(); ++i)
        served += Read(1);
    EXPECT_EQ(served, reply);
}

TEST_F(SerialLink, ReadLongerThanTheQueueGetsEveryByte)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 2000, 200), FT_OK);
    std::string flood(10000, '\0');
    for (size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<char>(i * 7 + i / 256);
    // Sending from another thread lets Send and Read run at the same time.
    std::thread device([&] { pty_.Send(flood); });
    EXPECT_EQ(Read(3), flood.substr(0, 3));
    EXPECT_EQ(Read(static_cast<uint32_t>(flood.size()) - 3), flood.substr(3));
    device.join();
}

TEST_F(SerialLink, PurgeOfTheTransmitQueueKeepsWhatCame)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 1000, 200), FT_OK);
    pty_.Send("keep");
    ASSERT_EQ(Read(1), "k");
    // Purging the transmit queue leaves the received bytes for the next read.
    ASSERT_EQ(FT_Purge(handle_, FT_PURGE_TX), FT_OK);
    EXPECT_EQ(Read(3), "eep");
}

TEST_F(SerialLink, SecondOpenInTheSameProcessIsRefused)
{
    FT_HANDLE second = nullptr;
    // The refused open leaves the handle null.
    EXPECT_EQ(FT_Open(index_, &second), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(second, nullptr);

    ASSERT_EQ(FT_Close(handle_), FT_OK);
    handle_ = nullptr;
    EXPECT_EQ(FT_Open(index_, &handle_), FT_OK); // the port was released
}

// Another process that holds the port open until it is killed outright.
class Holder {
public:
    // The child opens the port, reports its status through a pipe and then pauses until it is
    // killed. The parent closes its write end first, so a child that dies without writing gives
    // read end-of-file instead of a hang.
    explicit Holder(int index)
    {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            FT_HANDLE handle = nullptr;
            // The status fits in one char for the values these tests expect.
            const auto status = static_cast<char>(FT_Open(index, &handle));
            if (::write(pipe_ends[1], &status, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(pipe_ends[1]);
        char status = 0;
        // When fork failed, or the child never wrote, status_ stays empty.
        if (pid_ > 0 && ::read(pipe_ends[0], &status, 1) == 1)
            status_ = static_cast<FT_STATUS>(status);
        ::close(pipe_ends[0]);
    }
    ~Holder() { Kill(); }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    // What its FT_Open gave; none when it never reported.
    std::optional<FT_STATUS> OpenStatus() const { return status_; }

    // SIGKILL: no destructor, no FT_Close, only what the kernel cleans up.
    void Kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Setting pid_ to -1 makes a second Kill, as from the destructor, do nothing.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::optional<FT_STATUS> status_;
};

TEST_F(SerialLink, AHolderKilledOutrightLeavesThePortToTheNextUser)
{
    ASSERT_EQ(FT_Close(handle_), FT_OK);
    handle_ = nullptr;
    Holder holder(index_);
    ASSERT_EQ(holder.OpenStatus(), std::optional<FT_STATUS>(FT_OK));
    // The child's open is refused while the holder is alive.
    EXPECT_EQ(OpenInChild(), FT_DEVICE_NOT_OPENED) << "two live holders are kept apart";

    holder.Kill();
    // The killed process gets no FT_Close, so only the kernel's cleanup can free the port; the
    // test checks the tty is not left exclusive.
    EXPECT_FALSE(pty_.Exclusive()) << "the tty would refuse every user but root";
    EXPECT_EQ(OpenInChild(), FT_OK);
    EXPECT_EQ(FT_Open(index_, &handle_), FT_OK);
}

TEST_F(SerialLink, OpenFromAnotherProcessIsRefused)
{
    EXPECT_EQ(OpenInChild(), FT_DEVICE_NOT_OPENED);

    ASSERT_EQ(FT_Close(handle_), FT_OK);
    handle_ = nullptr;
    EXPECT_EQ(OpenInChild(), FT_OK);
}

TEST_F(SerialLink, VanishedDeviceFailsReadsAtOnce)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 5000, 5000), FT_OK);
    // Closing the master makes reads on the slave fail, and the library ends the Read with
    // FT_IO_ERROR long before its 5000 ms time-out.
    pty_.CloseMaster();
    const auto start = Clock::now();
    EXPECT_EQ(Read(1, FT_IO_ERROR), "");
    EXPECT_LT(Since(start), milliseconds(1000));
}

// What the driver had taken in before the device went is still handed out.
TEST_F(SerialLink, BytesQueuedBeforeTheDeviceVanishedAreServedThenReadsFail)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 5000, 5000), FT_OK);
    pty_.Send("ab");
    ASSERT_EQ(Read(1), "a");
    pty_.CloseMaster();
    // "b" had already been taken in with "a", so it is still served after the master is gone.
    EXPECT_EQ(Read(1), "b");
    const auto start = Clock::now();
    EXPECT_EQ(Read(1, FT_IO_ERROR), "");
    EXPECT_LT(Since(start), milliseconds(1000));
}

TEST_F(SerialLink, VanishedDeviceFailsWritesAtOnce)
{
    ASSERT_EQ(FT_SetTimeouts(handle_, 5000, 5000), FT_OK);
    pty_.CloseMaster();
    const auto start = Clock::now();
    EXPECT_EQ(Write("frame", FT_IO_ERROR), 0u);
    EXPECT_LT(Since(start), milliseconds(1000));
}

TEST_F(SerialLink, VanishedDeviceWithoutTimeOutsDoesNotHang)
{
    // With time-outs still 0, reads and writes would wait forever; the lost device must end them
    // with FT_IO_ERROR, and Purge fails the same way.
    pty_.CloseMaster(); // read and write time-outs still 0: wait until done
    EXPECT_EQ(Read(1, FT_IO_ERROR), "");
    EXPECT_EQ(Write("x", FT_IO_ERROR), 0u);
    EXPECT_EQ(FT_Purge(handle_, FT_PURGE_RX | FT_PURGE_TX), FT_IO_ERROR);
}

} // namespace
