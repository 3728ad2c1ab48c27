/*
 * Keeps a test's emulated bus setup in memory and, after every change, writes it to a file in a
 * scratch directory. That file is named in the setup variable, so the emulated library in this
 * process and its children reads it. Plug, Unplug, Replug and PinLatency each edit one converter
 * entry by serial and then publish again. Events reads the shared event log back, filtered to one
 * converter.
 */
#include "emulated_bus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace usbtest {

namespace {

// A field must not break the setup's tab-separated lines.
const std::string &Field(const std::string &text)
{
    // The text is returned by reference, so the caller's string must outlive its use.
    if (text.find_first_of("\t\n") != std::string::npos)
        throw std::invalid_argument("a tab or a line break in \"" + text + "\"");
    return text;
}

std::string FirstWord(const std::string &event)
{
    return event.substr(0, event.find(' '));
}

} // namespace

EmulatedBus::EmulatedBus()
{
    // The log path is set before the first Publish so the published setup names it.
    setup_.event_log = dir_.Path("events");
    Publish();
    // Set only after the empty setup is written, so any reader finds a file; an earlier value is
    // overwritten.
    setenv(ft232r::kSetupVariable, dir_.Path("bus").c_str(), 1);
}

EmulatedBus::~EmulatedBus()
{
    unsetenv(ft232r::kSetupVariable);
}

void EmulatedBus::Plug(const std::string &serial, const std::string &description,
                       const std::string &far_side)
{
    // A new converter starts with plug count 1; Find returns the first entry with a given serial.
    setup_.converters.push_back({Field(serial), Field(description), Field(far_side), 1, {}});
    Publish();
}

void EmulatedBus::Unplug(const std::string &serial)
{
    // Plug count 0 marks the converter as unplugged; the entry stays so Replug can find it.
    Find(serial).plugs = 0;
    Publish();
}

void EmulatedBus::Replug(const std::string &serial, const std::string &far_side)
{
    ft232r::ConverterSetup &converter = Find(serial);
    // Plug's entries use count 1 and plugs_made_ starts at 1, so the first Replug gives 2 and each
    // later one a higher count. The bus takes a changed count as a new device.
    converter.plugs = ++plugs_made_;
    converter.far_side = Field(far_side);
    Publish();
}

void EmulatedBus::PinLatency(const std::string &serial, uint8_t ms)
{
    Find(serial).pinned_latency_ms = ms;
    Publish();
}

std::vector<std::string> EmulatedBus::Events(const std::string &serial) const
{
    std::vector<std::string> events;
    std::ifstream log(setup_.event_log);
    // The trailing space keeps serial "A1" from matching lines of "A12"; a missing log gives no
    // events.
    const std::string prefix = serial + ' ';
    for (std::string line; std::getline(log, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            events.push_back(line.substr(prefix.size()));
    }
    return events;
}

ft232r::ConverterSetup &EmulatedBus::Find(const std::string &serial)
{
    const auto found =
        std::find_if(setup_.converters.begin(), setup_.converters.end(),
                     [&](const auto &converter) { return converter.serial == serial; });
    if (found == setup_.converters.end())
        throw std::invalid_argument("no converter " + serial + " on the bus");
    return *found;
}

// Written aside and renamed into place, so that a reader never sees half a
// setup and every change is a new file.
void EmulatedBus::Publish() const
{
    const std::string final_path = dir_.Path("bus");
    const std::string new_path = final_path + ".new";
    {
        std::ofstream file(new_path, std::ios::trunc);
        file << ft232r::FormatBusSetup(setup_);
        if (!file.flush())
            throw std::runtime_error("cannot write " + new_path);
    }
    // Renaming over the old file replaces it in one step.
    if (std::rename(new_path.c_str(), final_path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + new_path);
}

std::vector<std::string> Only(const std::vector<std::string> &events,
                              const std::vector<std::string> &kinds)
{
    std::vector<std::string> kept;
    // The first word ends at the first space or at the end, so {"plugged", "write 01"} with kinds
    // {"plugged"} keeps only "plugged".
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept), [&](const auto &event) {
        return std::find(kinds.begin(), kinds.end(), FirstWord(event)) != kinds.end();
    });
    return kept;
}

} // namespace usbtest
