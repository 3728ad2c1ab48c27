/*
 * Drives WakeReceiveFrame and WakeSendFrame against a scripted converter opened with FtdiOpen, and
 * checks both their results and the driver calls they make. Each case preloads the receive queue
 * and clears the call log after the open. It then counts the FT_Read calls and looks at which
 * bytes are still queued. This pins down how the receiver reads: the FEND hunt takes one byte per
 * read, the byte after the FEND comes alone, larger reads follow, and no byte past the frame is
 * taken.
 */
#include <string>

#include "ftdio.h"
#include "link_fixture.h"
#include "wake.h"

namespace {

class WakeTest : public LinkTest {
protected:
    // An open converter whose receive queue holds `input`; the link is not
    // set up, so nothing purges the queue.
    ScriptedConverter &OpenWith(const Bytes &input)
    {
        auto &converter = Driver().AddConverter();
        converter.rx.assign(input.begin(), input.end());
        FT_HANDLE copy = nullptr;
        EXPECT_TRUE(FtdiOpen(0, &copy));
        // Clears the calls made by the open, so Reads and the call order cover only the code under
        // test.
        Driver().calls.clear();
        return converter;
    }

    size_t Reads() const { return Driver().CallsNamed("FT_Read").size(); }
};

// The address, command and count are checked only on success; `reads` is the exact number of
// FT_Read calls, and `left` is what must still be queued.
struct ReceiveCase {
    const char *name;
    Bytes input;
    bool ok;
    uint8_t address;
    uint8_t command;
    uint8_t count;
    size_t reads;
    Bytes left;
};

// Names a case by its name alone in failure messages.
void PrintTo(const ReceiveCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class WakeReceive : public WakeTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(WakeReceive, DecodesOrRefuses)
{
    const auto &c = GetParam();
    auto &converter = OpenWith(c.input);
    // 0xEE marks the outputs, which are compared only when the receive succeeds.
    uint8_t address = 0xEE, command = 0xEE, count = 0xEE;
    uint8_t data[200] = {};
    EXPECT_EQ(WakeReceiveFrame(200, &address, &command, &count, data, sizeof data), c.ok);
    if (c.ok) {
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(Reads(), c.reads);
    EXPECT_EQ(Bytes(converter.rx.begin(), converter.rx.end()), c.left);
}

Bytes Junk(size_t length)
{
    Bytes junk;
    // i % 0xC0 runs from 0 to 0xBF, so the junk never contains a FEND.
    for (size_t i = 0; i < length; ++i)
        junk.push_back(static_cast<uint8_t>(i % 0xC0));
    return junk;
}

Bytes Concat(Bytes first, const Bytes &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each byte before the FEND, and the FEND itself, costs one read. fend_is_byte_511 therefore takes
// 512 reads to find its FEND and two more for the rest, 514 in all. With 512 junk bytes and no
// FEND, the hunt gives up after 512 reads and leaves the frame queued.
INSTANTIATE_TEST_SUITE_P(
    Frames, WakeReceive,
    ::testing::Values(
        ReceiveCase{
            "noise_before_fend", {0x01, 0x02, 0xC0, 0x03, 0x00, 0xEB}, true, 0, 3, 0, 5, {}},
        ReceiveCase{"trailing_bytes_stay_queued",
                    {0xC0, 0x03, 0x00, 0xEB, 0x11, 0x22},
                    true,
                    0,
                    3,
                    0,
                    3,
                    {0x11, 0x22}},
        ReceiveCase{
            "doubled_fend_reads_as_address", {0xC0, 0xC0, 0x03, 0x00, 0xEB}, false, 0, 0, 0, 3, {}},
        ReceiveCase{"wrong_crc", {0xC0, 0x03, 0x00, 0xEA}, false, 0, 0, 0, 3, {}},
        ReceiveCase{"bad_escape", {0xC0, 0x03, 0xDB, 0x00, 0x07}, false, 0, 0, 0, 3, {0x07}},
        ReceiveCase{"fend_after_escape", {0xC0, 0x03, 0xDB, 0xC0}, false, 0, 0, 0, 3, {}},
        // The byte after the FEND is read alone; the read behind the
        // address takes the three bytes that any frame has there, the count
        // among them, even when the first is refused.
        ReceiveCase{"command_with_bit7_after_address",
                    {0xC0, 0x81, 0x83, 0x00, 0x11, 0x22},
                    false,
                    0,
                    0,
                    0,
                    3,
                    {0x22}},
        ReceiveCase{"address_frame", Frame(7, {0x00, 0x41}, 5), true, 5, 7, 2, 4, {}},
        ReceiveCase{
            "address_0x80_reads_as_0", {0xC0, 0x80, 0x03, 0x00, 0x78}, true, 0, 3, 0, 3, {}},
        ReceiveCase{"stuffed_data", Frame(6, {0xC0, 0xDB}), true, 0, 6, 2, 5, {}},
        ReceiveCase{"nothing_arrives", {}, false, 0, 0, 0, 1, {}},
        // The byte after the FEND is read alone; the next read brings none.
        ReceiveCase{"frame_cut_short", {0xC0, 0x03}, false, 0, 0, 0, 3, {}},
        ReceiveCase{"fend_is_byte_511",
                    Concat(Junk(511), {0xC0, 0x03, 0x00, 0xEB}),
                    true,
                    0,
                    3,
                    0,
                    514,
                    {}},
        ReceiveCase{"no_fend_in_512",
                    Concat(Junk(512), {0xC0, 0x03, 0x00, 0xEB}),
                    false,
                    0,
                    0,
                    0,
                    512,
                    {0xC0, 0x03, 0x00, 0xEB}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WakeTest, SetsTheReadTimeoutBeforeReading)
{
    OpenWith(Frame(3, {}));
    uint8_t address, command, count, data[200];
    // The timeout passed in must reach the driver before any read.
    EXPECT_TRUE(WakeReceiveFrame(500, &address, &command, &count, data, sizeof data));
    ASSERT_FALSE(Driver().calls.empty());
    EXPECT_EQ(Driver().calls.front().name, "FT_SetTimeouts");
    // The first argument is the timeout given to WakeReceiveFrame.
    EXPECT_EQ(Driver().calls.front().args, (std::vector<uint64_t>{500, 200}));
}

TEST_F(WakeTest, NoReadWhenTheTimeoutCannotBeSet)
{
    auto &converter = OpenWith(Frame(3, {}));
    // Makes FT_SetTimeouts fail with FT_IO_ERROR.
    converter.failing["FT_SetTimeouts"] = FT_IO_ERROR;
    uint8_t address, command, count, data[200];
    EXPECT_FALSE(WakeReceiveFrame(200, &address, &command, &count, data, sizeof data));
    EXPECT_EQ(Reads(), 0u);
}

TEST_F(WakeTest, StoresOnlyTheDataBytes)
{
    OpenWith(Frame(9, {0x00, 0x32}));
    uint8_t address, command, count;
    Bytes data(200, 0xEE);
    EXPECT_TRUE(WakeReceiveFrame(200, &address, &command, &count, data.data(), data.size()));
    // The third byte keeps its 0xEE, so only the two data bytes are written, with no count or CRC
    // after them.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0x00, 0x32, 0xEE}));
}

TEST_F(WakeTest, OversizedReplyIsConsumedAndRefusedWithoutOverflow)
{
    // A 255-byte reply against room for 200, followed by a clean frame.
    auto &converter = OpenWith(Concat(Frame(3, Bytes(255, 0x41)), Frame(3, {})));
    uint8_t address, command, count;
    Bytes data(201, 0xEE);
    EXPECT_FALSE(WakeReceiveFrame(200, &address, &command, &count, data.data(), 200));
    // The first 200 data bytes fill the buffer, and nothing lands past it.
    EXPECT_EQ(data[199], 0x41);
    EXPECT_EQ(data[200], 0xEE);
    // Only the next frame is left for the next receive.
    EXPECT_EQ(Bytes(converter.rx.begin(), converter.rx.end()), Frame(3, {}));
}

TEST_F(WakeTest, SendWritesTheWholeFrameInOneBlock)
{
    OpenWith({});
    // The 0xC0 and 0xDB need stuffing, so the frame on the wire is longer than its data.
    const uint8_t data[] = {0xC0, 0xDB, 0x01};
    EXPECT_TRUE(WakeSendFrame(0, 6, 3, data));
    ASSERT_EQ(Driver().Writes(0).size(), 1u);
    EXPECT_EQ(Driver().Writes(0)[0], Frame(6, {0xC0, 0xDB, 0x01}));
}

TEST_F(WakeTest, ShortWriteFailsTheSend)
{
    auto &converter = OpenWith({});
    // The converter accepts only three bytes, fewer than the frame holds.
    converter.short_write = 3;
    EXPECT_FALSE(WakeSendFrame(0, 3, 0, nullptr));
    // One write and no retry of the remainder.
    EXPECT_EQ(Driver().Writes(0).size(), 1u);
}

} // namespace
