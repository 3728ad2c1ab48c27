// Handles the library did not give out, or took back, are refused
// without being touched; so are missing pointers.
#include <functional>
#include <gtest/gtest.h>

#include "ftd2xx.h"
#include "pseudo_terminal.h"

namespace {

struct HandleCall {
    const char *name;
    std::function<FT_STATUS(FT_HANDLE)> call;
};

std::ostream &operator<<(std::ostream &out, const HandleCall &call)
{
    return out << call.name;
}

// These are shared globals so that the lambdas below capture nothing. Their contents do not
// matter, since every call made with them is expected to be refused.
uint8_t Buffer[4];
uint32_t Count;

// Every call here takes a handle. Each is made with three handles the library does not hold.
const HandleCall kHandleCalls[] = {
    {"Close", [](FT_HANDLE h) { return FT_Close(h); }},
    {"Read", [](FT_HANDLE h) { return FT_Read(h, Buffer, sizeof Buffer, &Count); }},
    {"Write", [](FT_HANDLE h) { return FT_Write(h, Buffer, sizeof Buffer, &Count); }},
    {"SetBaudRate", [](FT_HANDLE h) { return FT_SetBaudRate(h, 38400); }},
    {"SetDataCharacteristics",
     [](FT_HANDLE h) {
         return FT_SetDataCharacteristics(h, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
     }},
    {"SetTimeouts", [](FT_HANDLE h) { return FT_SetTimeouts(h, 200, 200); }},
    {"Purge", [](FT_HANDLE h) { return FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX); }},
    {"SetLatencyTimer", [](FT_HANDLE h) { return FT_SetLatencyTimer(h, 2); }},
};

class ForeignHandle : public ::testing::TestWithParam<HandleCall> {};

TEST_P(ForeignHandle, IsRefused)
{
    PseudoTerminal pty;
    const PortsInEnvironment ports({pty.SlavePath()});
    FT_HANDLE closed = nullptr;
    // The first serial port is listed after the USB converters, so its index is
    // UsbConverterCount().
    ASSERT_EQ(FT_Open(static_cast<int>(UsbConverterCount()), &closed), FT_OK);
    // The handle was given out and then taken back, which makes it the third kind of foreign
    // handle.
    ASSERT_EQ(FT_Close(closed), FT_OK);
    int not_a_device = 0;

    // The three handles are a null one, a pointer to memory that is no device, and a closed one.
    for (const FT_HANDLE handle : {FT_HANDLE{nullptr}, FT_HANDLE{&not_a_device}, closed})
        EXPECT_EQ(GetParam().call(handle), FT_INVALID_HANDLE) << handle;
}

INSTANTIATE_TEST_SUITE_P(Calls, ForeignHandle, ::testing::ValuesIn(kHandleCalls));

class OpenHandle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Open(static_cast<int>(UsbConverterCount()), &handle_), FT_OK);
    }
    void TearDown() override { EXPECT_EQ(FT_Close(handle_), FT_OK); }

    PseudoTerminal pty_;
    // This member is declared after pty_ so that the terminal exists before its path is read.
    // SetUp opens the device only after both are set.
    PortsInEnvironment ports_{{pty_.SlavePath()}};
    FT_HANDLE handle_ = nullptr;
};

TEST_F(OpenHandle, MissingPointersAreRefused)
{
    uint8_t bytes[2] = {1, 2};
    uint32_t moved = 0;
    EXPECT_EQ(FT_Read(handle_, nullptr, 1, &moved), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_Read(handle_, bytes, 1, nullptr), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_Write(handle_, nullptr, 1, &moved), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_Write(handle_, bytes, 1, nullptr), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_Open(0, nullptr), FT_INVALID_PARAMETER);
    // Nothing arriving at the terminal within 50 ms shows that the refused writes sent nothing.
    EXPECT_EQ(pty_.Receive(1, std::chrono::milliseconds(50)), "");
}

TEST_F(OpenHandle, UndefinedCodesAreRefused)
{
    EXPECT_EQ(FT_SetDataCharacteristics(handle_, 6, FT_STOP_BITS_1, FT_PARITY_NONE),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, 1, FT_PARITY_NONE),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1, 5),
              FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_Purge(handle_, 4), FT_INVALID_PARAMETER);
    EXPECT_EQ(FT_SetLatencyTimer(handle_, 0), FT_INVALID_PARAMETER);
    // These baud rates, 0, 12345, 250000 and 4000001, are all expected to give
    // FT_INVALID_BAUD_RATE rather than FT_INVALID_PARAMETER.
    for (const uint32_t baud : {0u, 12345u, 250000u, 4000001u})
        EXPECT_EQ(FT_SetBaudRate(handle_, baud), FT_INVALID_BAUD_RATE) << baud;
}

TEST_F(OpenHandle, ZeroBytesMoveNothing)
{
    uint8_t byte = 0;
    // The count is preset to 99 so the test can see that a zero-byte call writes 0 into it.
    uint32_t moved = 99;
    EXPECT_EQ(FT_Read(handle_, &byte, 0, &moved), FT_OK);
    EXPECT_EQ(moved, 0u);
    moved = 99;
    EXPECT_EQ(FT_Write(handle_, &byte, 0, &moved), FT_OK);
    EXPECT_EQ(moved, 0u);
}

} // namespace
