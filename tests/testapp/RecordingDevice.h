#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stands in for the nine device library functions that the window binds:
// each call is recorded with what it was given, and the reading functions
// deliver the values set here. Nothing else of the library exists.
struct RecordingDevice {
    struct Call {
        std::string Function;
        std::vector<int32_t> Args;  // the values written; empty for the others

        bool operator==(const Call& Other) const
        {
            return Function == Other.Function && Args == Other.Args;
        }
    };

    // What the board answers. The results of all nine functions.
    bool Result = true;
    int32_t Temps[4] = {};
    int32_t State = 0;
    int32_t FanOn = 0, FanOff = 0;
    int32_t AlarmOn = 0, AlarmOff = 0;
    int32_t Outs = 0;

    std::vector<Call> Calls;

    // A fresh stand-in: every value 0, every call succeeding, nothing recorded.
    static RecordingDevice& Reset();
    static RecordingDevice& Instance();

    std::vector<std::string> FunctionsCalled() const;
};

std::ostream& operator<<(std::ostream& Out, const RecordingDevice::Call& Call);
