#include "recording_device.h"

#include <ostream>

#include "tq735usb.h"

namespace tq735test {

RecordingDevice &RecordingDevice::Instance()
{
    static RecordingDevice device;
    return device;
}

RecordingDevice &RecordingDevice::Reset()
{
    // Assigns a default-constructed object over the static instance, so every reference taken
    // earlier from Instance stays valid and now sees zeros, result true and an empty call list.
    return Instance() = RecordingDevice();
}

std::vector<std::string> RecordingDevice::FunctionsCalled() const
{
    std::vector<std::string> names;
    for (const Call &c : calls)
        names.push_back(c.function);
    return names;
}

std::ostream &operator<<(std::ostream &out, const RecordingDevice::Call &call)
{
    out << call.function << '(';
    for (std::size_t i = 0; i < call.args.size(); ++i)
        out << (i ? ", " : "") << call.args[i];
    return out << ')';
}

} // namespace tq735test

namespace {

using tq735test::RecordingDevice;

TQ735_BOOL Record(const char *function, std::vector<int32_t> args = {})
{
    RecordingDevice &device = RecordingDevice::Instance();
    device.calls.push_back({function, std::move(args)});
    return device.result;
}

} // namespace

extern "C" {

TQ735_BOOL TQ735_OpenDevice(void)
{
    return Record("OpenDevice");
}

TQ735_BOOL TQ735_CloseDevice(void)
{
    return Record("CloseDevice");
}

TQ735_BOOL TQ735_GetTemp(int32_t *th1, int32_t *th2, int32_t *th3, int32_t *th4, int32_t *state)
{
    // The out values are written before the call is recorded and whatever result is, so a failing
    // read still delivers the stored values.
    const RecordingDevice &device = RecordingDevice::Instance();
    *th1 = device.temps[0];
    *th2 = device.temps[1];
    *th3 = device.temps[2];
    *th4 = device.temps[3];
    *state = device.state;
    return Record("GetTemp");
}

TQ735_BOOL TQ735_GetFan(int32_t *t_on, int32_t *t_off)
{
    *t_on = RecordingDevice::Instance().fan_on;
    *t_off = RecordingDevice::Instance().fan_off;
    return Record("GetFan");
}

TQ735_BOOL TQ735_GetAlarm(int32_t *t_on, int32_t *t_off)
{
    *t_on = RecordingDevice::Instance().alarm_on;
    *t_off = RecordingDevice::Instance().alarm_off;
    return Record("GetAlarm");
}

TQ735_BOOL TQ735_GetOuts(int32_t *outs)
{
    *outs = RecordingDevice::Instance().outs;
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

} // extern "C"
