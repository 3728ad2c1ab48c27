// A D2XX driver double for the device library's tests: it records every
// driver call with its arguments and plays back scripted converters. Time
// is its own: it stands still but for a read that waits, which moves it on
// to the next byte's arrival or by the read time-out; scripted_clock.cpp
// gives it to the library as its clock.
#ifndef TQ735_TESTS_HARNESS_SCRIPTED_D2XX_H
#define TQ735_TESTS_HARNESS_SCRIPTED_D2XX_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ftd2xx.h"

using Bytes = std::vector<uint8_t>;

struct DriverCall {
    std::string name;
    int device;                 // index of the converter the call went to, -1 for none
    std::vector<uint64_t> args; // the call's integer arguments after the handle
    Bytes bytes;                // what FT_Write was given
    bool operator==(const DriverCall &other) const
    {
        return name == other.name && device == other.device && args == other.args &&
               bytes == other.bytes;
    }
};

struct ScriptedConverter {
    FT_STATUS open_status = FT_OK;
    // A call named here returns this status and does nothing else.
    std::map<std::string, FT_STATUS> failing;
    // When set, FT_Write reports this many bytes written.
    int short_write = -1;
    // Bytes that FT_Read serves, one queue for the whole session.
    std::deque<uint8_t> rx;
    // Bytes on their way, each with the time it arrives, in that order. A
    // purge drops only those that have arrived.
    std::deque<std::pair<uint64_t, uint8_t>> incoming;
    // How long a board behind the converter takes to answer (AddBoard),
    // and the time between two bytes of its reply.
    uint64_t reply_delay_ms = 0;
    uint64_t reply_spacing_ms = 0;
    // Called with each written block; typically queues a reply.
    std::function<void(ScriptedConverter &, const Bytes &)> on_write;
    bool is_open = false;
    uint32_t read_timeout = 0;
    uint32_t write_timeout = 0;
};

class ScriptedD2xx {
public:
    static ScriptedD2xx &Get();

    void Reset();
    ScriptedConverter &AddConverter();
    std::vector<DriverCall> CallsNamed(const std::string &name) const;
    std::vector<Bytes> Writes(int device) const;

    // Milliseconds since the double was made; never set back.
    uint64_t now_ms = 0;
    FT_STATUS list_status = FT_OK;
    std::vector<ScriptedConverter> converters;
    std::vector<DriverCall> calls;
};

// A converter behind which a board answers every request with the frame
// that `answer` gives for the request's command code and data.
using BoardAnswer = std::function<Bytes(uint8_t command, const Bytes &data)>;
ScriptedConverter &AddBoard(BoardAnswer answer);
// A board that answers info requests with `info` and everything else with status 0.
ScriptedConverter &AddBoardWithInfo(const std::string &info);

// Lets bytes arrive after_ms from now, one every spacing_ms.
void Arrive(ScriptedConverter &converter, uint64_t after_ms, const Bytes &bytes,
            uint64_t spacing_ms = 0);

// Reply frames as a board sends them.
Bytes Frame(uint8_t command, const Bytes &data, uint8_t address = 0);
Bytes InfoData(const std::string &info);

// Lets the heap test count only what the library itself allocates.
extern thread_local int DriverDepth;

#endif
