/*
 * Tests run the Ftdi* wrapper functions against a scripted driver double from the link fixture.
 * The double records each driver call with its name, device index and arguments. It also lets a
 * test add converters, queue received bytes, make named calls fail and advance a millisecond
 * clock. Most tests open converter 0 through OpenOne, clear the call log, and then check both the
 * wrapper's boolean result and the exact driver calls it made. Together they fix how open, setup,
 * close, write, read, peek, read limits and draining behave, including when no converter is open.
 */
#include <string>

#include "ftdio.h"
#include "link_fixture.h"

namespace {

using Args = std::vector<uint64_t>;

class FtdioTest : public LinkTest {
protected:
    // The converter is added before FtdiOpen(0) so the open finds it. The returned reference lets
    // a test script that converter's input, failures and state, while the handle copy is only
    // checked to be non-null.
    ScriptedConverter &OpenOne()
    {
        auto &converter = Driver().AddConverter();
        FT_HANDLE copy = nullptr;
        EXPECT_TRUE(FtdiOpen(0, &copy));
        EXPECT_NE(copy, nullptr);
        return converter;
    }

    // Only the names are kept, so a test can compare the order of driver calls without matching
    // their arguments.
    std::vector<std::string> CallNames() const
    {
        std::vector<std::string> names;
        for (const auto &call : Driver().calls)
            names.push_back(call.name);
        return names;
    }
};

TEST_F(FtdioTest, CountsTheAttachedConverters)
{
    // Starting at 99 shows that a passing count really wrote 0 rather than leaving the variable as
    // it was.
    uint32_t count = 99;
    EXPECT_TRUE(FtdiCountDevices(&count));
    EXPECT_EQ(count, 0u);
    Driver().AddConverter();
    Driver().AddConverter();
    EXPECT_TRUE(FtdiCountDevices(&count));
    EXPECT_EQ(count, 2u);
    // The last FT_ListDevices call pins the exact arguments the wrapper passes to the driver.
    const auto list = Driver().CallsNamed("FT_ListDevices").back();
    EXPECT_EQ(list.args, (Args{0, 0x80000000u}));
}

TEST_F(FtdioTest, CountFailsWhenTheDriverDoes)
{
    Driver().list_status = FT_IO_ERROR;
    uint32_t count = 0;
    EXPECT_FALSE(FtdiCountDevices(&count));
}

TEST_F(FtdioTest, SetupMakesFiveCallsInOrder)
{
    OpenOne();
    // Clearing the log drops the FT_Open call, so only the setup calls are compared.
    Driver().calls.clear();
    EXPECT_TRUE(FtdiSetup(38400));
    const std::vector<DriverCall> expected{
        {"FT_SetLatencyTimer", 0, {2}, {}},
        {"FT_SetBaudRate", 0, {38400}, {}},
        {"FT_SetDataCharacteristics", 0, {8, 0, 0}, {}},
        {"FT_SetTimeouts", 0, {200, 200}, {}},
        {"FT_Purge", 0, {3}, {}},
    };
    EXPECT_EQ(Driver().calls, expected);
}

// The parameter is the index, from 0 to 4, of the setup step made to fail.
class FtdioSetupFailure : public FtdioTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(FtdioSetupFailure, StopsAtTheFailingStepAndStaysOpen)
{
    const std::vector<std::string> steps{"FT_SetLatencyTimer", "FT_SetBaudRate",
                                         "FT_SetDataCharacteristics", "FT_SetTimeouts", "FT_Purge"};
    const size_t failing = GetParam();
    auto &converter = OpenOne();
    converter.failing[steps[failing]] = FT_IO_ERROR;
    Driver().calls.clear();
    EXPECT_FALSE(FtdiSetup(38400));
    // For example, failing = 2 expects the latency, baud rate and data characteristics calls, and
    // no call after the failed one.
    EXPECT_EQ(CallNames(), std::vector<std::string>(steps.begin(), steps.begin() + failing + 1));
    // A failed setup does not close the converter.
    EXPECT_TRUE(converter.is_open);
}

INSTANTIATE_TEST_SUITE_P(EachStep, FtdioSetupFailure, ::testing::Range<size_t>(0, 5));

TEST_F(FtdioTest, FailedOpenWithNothingOpenGivesAZeroCopy)
{
    // The handle starts non-null so the test can show that a failed open zeroes the caller's copy;
    // index 3 fails because no converter was added.
    FT_HANDLE copy = reinterpret_cast<FT_HANDLE>(0x1234);
    EXPECT_FALSE(FtdiOpen(3, &copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(FtdiSetup(38400));
    // Only the open attempt reaches the driver, because setup with nothing open makes no call.
    EXPECT_EQ(CallNames(), std::vector<std::string>{"FT_Open"});
}

TEST_F(FtdioTest, OpenWhileOpenClosesTheHeldConverterFirst)
{
    auto &first = OpenOne();
    auto &second = Driver().AddConverter();
    Driver().calls.clear();
    FT_HANDLE copy = nullptr;
    EXPECT_TRUE(FtdiOpen(1, &copy));
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"FT_Close", "FT_Open"}));
    // The close goes to device 0, the converter held before, and comes ahead of opening index 1.
    EXPECT_EQ(Driver().calls[0].device, 0);
    EXPECT_FALSE(first.is_open);
    EXPECT_TRUE(second.is_open);
    EXPECT_NE(copy, nullptr);
}

TEST_F(FtdioTest, FailedOpenWhileOpenLeavesNothingOpen)
{
    auto &first = OpenOne();
    // The first converter is closed before this second one refuses to open, so nothing stays open
    // and the later read fails.
    Driver().AddConverter().open_status = FT_DEVICE_NOT_OPENED;
    FT_HANDLE copy = nullptr;
    EXPECT_FALSE(FtdiOpen(1, &copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(first.is_open);
    EXPECT_FALSE(FtdiReadByte(reinterpret_cast<uint8_t *>(&copy)));
}

TEST_F(FtdioTest, CloseWithNothingOpenMakesNoCall)
{
    FT_HANDLE copy = reinterpret_cast<FT_HANDLE>(0x1234);
    // With nothing open, close reports failure and still zeroes the caller's copy.
    EXPECT_FALSE(FtdiClose(&copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(Driver().calls.empty());
}

TEST_F(FtdioTest, CloseThatTheDriverRefusesStillLetsGo)
{
    auto &converter = OpenOne();
    converter.failing["FT_Close"] = FT_IO_ERROR;
    FT_HANDLE copy = reinterpret_cast<FT_HANDLE>(0x1234);
    // The driver refuses the close, yet the wrapper lets the handle go, so the second close makes
    // no FT_Close call and the count stays at 1.
    EXPECT_FALSE(FtdiClose(&copy));
    EXPECT_EQ(copy, nullptr);
    EXPECT_FALSE(FtdiClose(&copy));
    EXPECT_EQ(Driver().CallsNamed("FT_Close").size(), 1u);
}

TEST_F(FtdioTest, ShortWriteFails)
{
    auto &converter = OpenOne();
    // With short_write at 5, the driver reports 5 of the 6 bytes written; after it is set to -1,
    // the same write succeeds.
    converter.short_write = 5;
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(FtdiWrite(6, bytes));
    converter.short_write = -1;
    EXPECT_TRUE(FtdiWrite(6, bytes));
}

TEST_F(FtdioTest, ReadByteFailsWhenNothingCameOrTheDriverFails)
{
    auto &converter = OpenOne();
    uint8_t byte = 0;
    // An empty receive queue makes the read fail, even though the driver itself did not report an
    // error.
    EXPECT_FALSE(FtdiReadByte(&byte));
    converter.rx.push_back(0x5A);
    EXPECT_TRUE(FtdiReadByte(&byte));
    EXPECT_EQ(byte, 0x5A);
    converter.rx.push_back(0x5B);
    converter.failing["FT_Read"] = FT_IO_ERROR;
    EXPECT_FALSE(FtdiReadByte(&byte));
}

TEST_F(FtdioTest, PeekShowsOneDriverReadsBytesAndLeavesThemUntilTaken)
{
    auto &converter = OpenOne();
    ASSERT_TRUE(FtdiSetReadTimeout(200));
    Arrive(converter, 0, {1, 2, 3, 4, 5, 6});
    Driver().calls.clear();
    uint8_t byte = 0;
    ASSERT_TRUE(FtdiReadByte(&byte));
    FtdiStartFrame();
    ASSERT_TRUE(FtdiReadByte(&byte, 4));
    EXPECT_EQ(byte, 2) << "the byte behind a frame's start is read alone too";

    const uint8_t *bytes = nullptr;
    // This asks for 2 bytes while the driver read is for 4, so bytes 3 to 6 arrive but only 3 and
    // 4 are shown.
    ASSERT_EQ(FtdiPeekBytes(&bytes, 2, 4), 2u) << "never more than asked for";
    EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{3, 4}));
    ASSERT_EQ(FtdiPeekBytes(&bytes, 2, 4), 2u) << "a look takes nothing";
    EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{3, 4}));
    FtdiTakeBytes(2);
    // Asking for 8 returns only the 5 and 6 left from the earlier read; no new driver read is made
    // while buffered bytes remain.
    ASSERT_EQ(FtdiPeekBytes(&bytes, 8, 8), 2u) << "what is left of the read, and no more";
    EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{5, 6}));
    FtdiTakeBytes(2);
    EXPECT_EQ(FtdiPeekBytes(&bytes, 8, 8), 0u);
    EXPECT_TRUE(FtdiReadTimedOut());

    // There are four reads: one byte each for the two single-byte reads, 4 for the first peek, and
    // 8 for the last peek, which finds nothing and times out.
    const std::vector<DriverCall> expected{
        {"FT_Read", 0, {1}, {}},
        {"FT_Read", 0, {1}, {}},
        {"FT_Read", 0, {4}, {}},
        {"FT_Read", 0, {8}, {}},
    };
    EXPECT_EQ(Driver().calls, expected);
}

TEST_F(FtdioTest, SettingTheReadTimeoutPutsTheWriteTimeoutBack)
{
    auto &converter = OpenOne();
    // Only the read timeout changes, and the write timeout stays at 200 ms.
    EXPECT_TRUE(FtdiSetReadTimeout(500));
    EXPECT_EQ(converter.read_timeout, 500u);
    EXPECT_EQ(converter.write_timeout, 200u);
}

TEST_F(FtdioTest, ReadLimitShortensTheLastWaitAndThenEndsReading)
{
    OpenOne();
    ASSERT_TRUE(FtdiSetReadTimeout(200));
    FtdiLimitReads(300);
    Driver().calls.clear();
    uint8_t byte = 0;
    const uint64_t start = Driver().now_ms;
    // Trace with a 200 ms timeout and a 300 ms limit: the first read waits 200 ms, the second
    // lowers the read timeout to the 100 ms left, and the third finds the limit spent and makes no
    // driver call.
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_EQ(Driver().now_ms - start, 300u);
    const std::vector<DriverCall> expected{
        {"FT_Read", 0, {1}, {}},
        {"FT_SetTimeouts", 0, {100, 200}, {}},
        {"FT_Read", 0, {1}, {}},
    };
    EXPECT_EQ(Driver().calls, expected);
}

// A limit given to a time counts to that time, from the clock reading the
// caller took, however much later the first read comes.
TEST_F(FtdioTest, ReadLimitToATimeEndsThereAndNotAFullSpanAfterTheFirstRead)
{
    OpenOne();
    ASSERT_TRUE(FtdiSetReadTimeout(200));
    const uint64_t start = Driver().now_ms;
    FtdiLimitReadsUntil(start + 300, start * 1000);
    Driver().now_ms += 50; // the request's write
    Driver().calls.clear();
    uint8_t byte = 0;
    // The limit runs to start + 300 even though 50 ms have passed. The first read waits 200 ms (to
    // +250), the second is given the 50 ms left, and the third makes no call.
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_EQ(Driver().now_ms - start, 300u);
    const std::vector<DriverCall> expected{
        {"FT_Read", 0, {1}, {}},
        {"FT_SetTimeouts", 0, {50, 200}, {}},
        {"FT_Read", 0, {1}, {}},
    };
    EXPECT_EQ(Driver().calls, expected);
}

TEST_F(FtdioTest, OpenLiftsTheReadLimit)
{
    auto &converter = OpenOne();
    // A limit of 0 would make every read fail at once; the read after reopening succeeds, so
    // opening clears the limit.
    FtdiLimitReads(0);
    FT_HANDLE copy = nullptr;
    ASSERT_TRUE(FtdiClose(&copy));
    ASSERT_TRUE(FtdiOpen(0, &copy));
    converter.rx.push_back(0x5A);
    uint8_t byte = 0;
    EXPECT_TRUE(FtdiReadByte(&byte));
}

// Quiet for quiet_ms from now, and reads end within limit_ms.
FtdiQuietLine QuietFromNow(uint32_t quiet_ms, uint64_t limit_ms)
{
    // The wait starts now and reads end at now + limit_ms; the third field is left at 0.
    const uint64_t now = ScriptedD2xx::Get().now_ms;
    return {quiet_ms, now, 0, now + limit_ms};
}

TEST_F(FtdioTest, DrainDropsWhatArrivesUntilTheLineIsQuiet)
{
    auto &converter = OpenOne();
    // The expected 13 ms is the 8 ms of the last byte in the first burst plus 5 ms of quiet, which
    // ends before the byte at 20 ms arrives.
    Arrive(converter, 0, {1, 2, 3}, 4);
    Arrive(converter, 20, {4});
    const uint64_t start = Driver().now_ms;
    EXPECT_TRUE(FtdiDrainReceive(QuietFromNow(5, 200)));
    EXPECT_EQ(Driver().now_ms - start, 8u + 5u);
    ASSERT_EQ(converter.incoming.size(), 1u) << "the byte after the quiet spell stays";
    EXPECT_TRUE(converter.rx.empty());
}

TEST_F(FtdioTest, DrainFailsOnlyWhenTheDriverDoes)
{
    auto &converter = OpenOne();
    EXPECT_TRUE(FtdiDrainReceive(QuietFromNow(5, 200)));
    converter.failing["FT_Read"] = FT_IO_ERROR;
    EXPECT_FALSE(FtdiDrainReceive(QuietFromNow(5, 200)));
    converter.failing.clear();
    converter.failing["FT_SetTimeouts"] = FT_IO_ERROR;
    // With FT_SetTimeouts failing, a drain asking for a 7 ms quiet span fails.
    EXPECT_FALSE(FtdiDrainReceive(QuietFromNow(7, 200)));
}

TEST_F(FtdioTest, QuietCountsFromTheLastByteRead)
{
    auto &converter = OpenOne();
    Arrive(converter, 0, {1});
    uint8_t byte = 0;
    ASSERT_TRUE(FtdiReadByte(&byte));
    const uint64_t read_at = Driver().now_ms;
    Driver().now_ms += 2;
    // The quiet time counts from the earlier read at read_at, not from this call, so the drain
    // ends at read_at + 5 rather than read_at + 7.
    EXPECT_TRUE(FtdiDrainReceive({5, 0, 0, read_at + 200}));
    EXPECT_EQ(Driver().now_ms, read_at + 5);

    Driver().calls.clear();
    Driver().now_ms += 5;
    // The last byte came 10 ms ago, more than the 5 ms of quiet needed, so the drain returns
    // without reading.
    EXPECT_TRUE(FtdiDrainReceive({5, 0, 0, Driver().now_ms + 200}));
    EXPECT_TRUE(Driver().calls.empty()) << "a line quiet for long needs no read";
}

TEST_F(FtdioTest, DrainWaitsForItsTimeAndDropsWhatComesBefore)
{
    auto &converter = OpenOne();
    const uint64_t start = Driver().now_ms;
    Arrive(converter, 30, {1, 2});
    Arrive(converter, 60, {3});
    // Quiet at start + 35 does not end the drain before start + 50, so bytes 1 and 2 are dropped;
    // byte 3, arriving at 60, stays.
    EXPECT_TRUE(FtdiDrainReceive({5, start, start + 50, start + 250}));
    EXPECT_EQ(Driver().now_ms, start + 50);
    ASSERT_EQ(converter.incoming.size(), 1u) << "the byte after its time stays";
    EXPECT_TRUE(converter.rx.empty());
}

TEST_F(FtdioTest, DrainOfABabblingLineEndsAtItsLimit)
{
    auto &converter = OpenOne();
    const uint64_t start = Driver().now_ms;
    Arrive(converter, 0, Bytes(500, 0x55), 1);
    // Bytes 1 ms apart never leave 5 ms of quiet, so the drain stops at its start + 120 limit and
    // still reports success.
    EXPECT_TRUE(FtdiDrainReceive({5, start, start + 50, start + 120}));
    EXPECT_EQ(Driver().now_ms, start + 120);
}

TEST_F(FtdioTest, NothingReachesTheDriverWithoutAnOpenConverter)
{
    uint8_t byte = 0;
    // None of these calls reaches the driver, because no converter has been opened.
    EXPECT_FALSE(FtdiSetup(38400));
    EXPECT_FALSE(FtdiWrite(1, &byte));
    EXPECT_FALSE(FtdiReadByte(&byte));
    EXPECT_FALSE(FtdiSetReadTimeout(200));
    EXPECT_TRUE(Driver().calls.empty());
}

} // namespace
