#ifndef TQ735_TESTS_TESTAPP_RECORDING_DEVICE_H
#define TQ735_TESTS_TESTAPP_RECORDING_DEVICE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tq735test {

// Stands in for the nine device library functions that the window binds:
// each call is recorded with what it was given, and the reading functions
// deliver the values set here. Nothing else of the library exists.
struct RecordingDevice {
    struct Call {
        std::string function;
        std::vector<int32_t> args; // the values written; empty for the others

        bool operator==(const Call &other) const
        {
            return function == other.function && args == other.args;
        }
    };

    // What the board answers. The results of all nine functions.
    bool result = true;
    int32_t temps[4] = {};
    int32_t state = 0;
    int32_t fan_on = 0, fan_off = 0;
    int32_t alarm_on = 0, alarm_off = 0;
    int32_t outs = 0;

    std::vector<Call> calls;

    // A fresh stand-in: every value 0, every call succeeding, nothing recorded.
    static RecordingDevice &Reset();
    static RecordingDevice &Instance();

    std::vector<std::string> FunctionsCalled() const;
};

std::ostream &operator<<(std::ostream &out, const RecordingDevice::Call &call);

} // namespace tq735test

#endif
