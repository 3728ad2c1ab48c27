#include "RecordingDevice.h"

#include <ostream>

#include "tq735usb.h"

RecordingDevice& RecordingDevice::Instance()
{
    static RecordingDevice Device;
    return Device;
}

RecordingDevice& RecordingDevice::Reset()
{
    // Assigns a fresh value to the single static instance rather than making a new one, so
    // pointers taken from Instance, like the fixture's Device, stay valid across tests.
    return Instance() = RecordingDevice();
}

std::vector<std::string> RecordingDevice::FunctionsCalled() const
{
    std::vector<std::string> Names;
    for (const Call& C : Calls)
        Names.push_back(C.Function);
    return Names;
}

std::ostream& operator<<(std::ostream& Out, const RecordingDevice::Call& Call)
{
    Out << Call.Function << '(';
    for (std::size_t i = 0; i < Call.Args.size(); ++i)
        Out << (i ? ", " : "") << Call.Args[i];
    return Out << ')';
}

namespace {

// Every function returns the same Result, so a test cannot make one call fail and another succeed.
TQ735_BOOL Record(const char* Function, std::vector<int32_t> Args = {})
{
    RecordingDevice& Device = RecordingDevice::Instance();
    Device.Calls.push_back({Function, std::move(Args)});
    return Device.Result;
}

}  // namespace

extern "C" {

TQ735_BOOL TQ735_OpenDevice(void)
{
    return Record("OpenDevice");
}

TQ735_BOOL TQ735_CloseDevice(void)
{
    return Record("CloseDevice");
}

TQ735_BOOL TQ735_GetTemp(int32_t* th1, int32_t* th2, int32_t* th3, int32_t* th4, int32_t* state)
{
    const RecordingDevice& Device = RecordingDevice::Instance();
    *th1 = Device.Temps[0];
    *th2 = Device.Temps[1];
    *th3 = Device.Temps[2];
    *th4 = Device.Temps[3];
    *state = Device.State;
    return Record("GetTemp");
}

TQ735_BOOL TQ735_GetFan(int32_t* t_on, int32_t* t_off)
{
    *t_on = RecordingDevice::Instance().FanOn;
    *t_off = RecordingDevice::Instance().FanOff;
    return Record("GetFan");
}

TQ735_BOOL TQ735_GetAlarm(int32_t* t_on, int32_t* t_off)
{
    *t_on = RecordingDevice::Instance().AlarmOn;
    *t_off = RecordingDevice::Instance().AlarmOff;
    return Record("GetAlarm");
}

TQ735_BOOL TQ735_GetOuts(int32_t* outs)
{
    *outs = RecordingDevice::Instance().Outs;
    return Record("GetOuts");
}

TQ735_BOOL TQ735_SetFan(int32_t t_on, int32_t t_off)
{
    return Record("SetFan", {t_on, t_off});
}

TQ735_BOOL TQ735_SetAlarm(int32_t t_on, int32_t t_off)
{
    return Record("SetAlarm", {t_on, t_off});
}

TQ735_BOOL TQ735_SetOuts(int32_t outs)
{
    return Record("SetOuts", {outs});
}

}  // extern "C"
