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

CallResult Outcome(TQ735_BOOL ok)
{
    if (ok)
        return {};
    const std::string text = LastErrorText();
    return {false, text.empty() ? "the board did not carry out the command" : text};
}

// The library hands out each value zero-extended from one byte.
uint8_t Byte(int32_t value)
{
    return static_cast<uint8_t>(value);
}

CallResult ReadThresholds(TQ735_BOOL(TQ735_CALL *read)(int32_t *, int32_t *),
                          Thresholds &thresholds)
{
    int32_t t_on = 0;
    int32_t t_off = 0;
    const CallResult result = Outcome(read(&t_on, &t_off));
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

const CallResult &OpenBoard::Reopen()
{
    Close();
    Open();
    return opened_;
}

void OpenBoard::Open()
{
    opened_ = {};
    if (!TQ735_OpenDevice())
        opened_ = {false, LastErrorText()};
}

std::string OpenBoard::OpenErrorText() const
{
    return opened_.error.empty() ? "no TQ-735 board found" : opened_.error;
}

void OpenBoard::Close()
{
    if (opened_.ok)
        TQ735_CloseDevice();
    opened_ = {false, {}};
}

CallResult OpenBoard::ReadInfo(std::string &info)
{
    const char *text = nullptr;
    const CallResult result = Outcome(TQ735_GetInfo(&text));
    // The text lives in the library until the next request: copy it now.
    info = text != nullptr ? text : "";
    return result;
}

CallResult OpenBoard::ReadTemperatures(Temperatures &temperatures)
{
    int32_t th[4] = {};
    int32_t state = 0;
    const CallResult result = Outcome(TQ735_GetTemp(&th[0], &th[1], &th[2], &th[3], &state));
    for (size_t i = 0; i < temperatures.th.size(); ++i)
        temperatures.th[i] = Byte(th[i]);
    temperatures.state = Byte(state);
    return result;
}

CallResult OpenBoard::ReadReading(Reading &reading)
{
    CallResult result = ReadTemperatures(reading.temperatures);
    if (result.ok)
        result = ReadThresholds(TQ735_GetFan, reading.fan);
    if (result.ok)
        result = ReadThresholds(TQ735_GetAlarm, reading.alarm);
    return result;
}

CallResult OpenBoard::ReadState(BoardState &state)
{
    CallResult result = ReadInfo(state.info);
    if (result.ok)
        result = ReadReading(state);
    if (result.ok)
        result = ReadOutputs(state.outputs);
    return result;
}

CallResult OpenBoard::ReadOutputs(uint8_t &bits)
{
    int32_t value = 0;
    const CallResult result = Outcome(TQ735_GetOuts(&value));
    bits = Byte(value);
    return result;
}

CallResult OpenBoard::SetOutputs(uint8_t bits)
{
    return Outcome(TQ735_SetOuts(bits));
}

CallResult OpenBoard::SetFan(const Thresholds &thresholds)
{
    return Outcome(TQ735_SetFan(thresholds.t_on, thresholds.t_off));
}

CallResult OpenBoard::SetAlarm(const Thresholds &thresholds)
{
    return Outcome(TQ735_SetAlarm(thresholds.t_on, thresholds.t_off));
}

} // namespace tq735
