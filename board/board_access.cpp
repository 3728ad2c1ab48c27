/*
 * Wraps the device library's C calls for one board in methods that return Result<void>, taking the
 * library's last error text when a call fails and a fixed sentence when that text is empty.
 * OpenBoard opens the device when constructed and closes it when destroyed; opened_ holds the
 * outcome of the open, Close calls the library only when that outcome was success, and it then
 * marks the board as not open, so a second Close does nothing. ReadReading and ReadState run their
 * steps in order and stop at the first failure. Each single read writes its output even when the
 * call fails, from locals that start at zero.
 */
#include "board_access.h"

#include <tq735usb.h>

namespace tq735 {

namespace {

std::string LastErrorText()
{
    const char *text = nullptr;
    TQ735_GetLastError(&text);
    return text != nullptr ? text : "";
}

Result<void> Outcome(TQ735_BOOL ok)
{
    if (ok)
        return {};
    const std::string text = LastErrorText();
    return Error{text.empty() ? "the board did not carry out the command" : text};
}

// The library hands out each value zero-extended from one byte.
uint8_t Byte(int32_t value)
{
    return static_cast<uint8_t>(value);
}

Result<void> ReadThresholds(TQ735_BOOL(TQ735_CALL *read)(int32_t *, int32_t *),
                            Thresholds &thresholds)
{
    int32_t t_on = 0;
    int32_t t_off = 0;
    const Result<void> result = Outcome(read(&t_on, &t_off));
    thresholds = {Byte(t_on), Byte(t_off)};
    return result;
}

} // namespace

OpenBoard::OpenBoard()
{
    Open();
}

OpenBoard::~OpenBoard()
{
    Close();
}

const Result<void> &OpenBoard::Reopen()
{
    Close();
    Open();
    return opened_;
}

void OpenBoard::Open()
{
    opened_ = {};
    if (!TQ735_OpenDevice())
        opened_ = Error{LastErrorText()};
}

std::string OpenBoard::OpenErrorText() const
{
    // Gives the fixed text after a successful open, after Close, or when the library gave no
    // reason.
    return opened_ || opened_.Reason().empty() ? "no TQ-735 board found" : opened_.Reason();
}

void OpenBoard::Close()
{
    if (opened_)
        TQ735_CloseDevice();
    opened_ = Error{};
}

Result<void> OpenBoard::ReadInfo(std::string &info)
{
    const char *text = nullptr;
    const Result<void> result = Outcome(TQ735_GetInfo(&text));
    // The text lives in the library until the next request: copy it now.
    info = text != nullptr ? text : "";
    return result;
}

Result<void> OpenBoard::ReadTemperatures(Temperatures &temperatures)
{
    int32_t th[4] = {};
    int32_t state = 0;
    const Result<void> result = Outcome(TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &state));
    for (size_t i = 0; i < temperatures.th.size(); ++i)
        temperatures.th[i] = Byte(th[i]);
    temperatures.state = Byte(state);
    return result;
}

Result<void> OpenBoard::ReadReading(Reading &reading)
{
    Result<void> result = ReadTemperatures(reading.temperatures);
    if (result)
        result = ReadThresholds(TQ735_GetFan, reading.fan);
    if (result)
        result = ReadThresholds(TQ735_GetAlarm, reading.alarm);
    return result;
}

Result<void> OpenBoard::ReadState(BoardState &state)
{
    Result<void> result = ReadInfo(state.info);
    if (result)
        result = ReadReading(state);
    if (result)
        result = ReadOutputs(state.outputs);
    return result;
}

Result<void> OpenBoard::ReadOutputs(uint8_t &bits)
{
    int32_t value = 0;
    const Result<void> result = Outcome(TQ735_GetOuts(&value));
    bits = Byte(value);
    return result;
}

Result<void> OpenBoard::SetOutputs(uint8_t bits)
{
    return Outcome(TQ735_SetOuts(bits));
}

Result<void> OpenBoard::SetFan(const Thresholds &thresholds)
{
    return Outcome(TQ735_SetFan(thresholds.t_on, thresholds.t_off));
}

Result<void> OpenBoard::SetAlarm(const Thresholds &thresholds)
{
    return Outcome(TQ735_SetAlarm(thresholds.t_on, thresholds.t_off));
}

} // namespace tq735
