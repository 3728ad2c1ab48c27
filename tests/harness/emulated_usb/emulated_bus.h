// The emulated USB bus as a test sets it up: converters plugged in and
// pulled out while the library (or a program the test starts) uses them,
// and what each converter was asked to do.
#ifndef TQ735_TESTS_HARNESS_EMULATED_BUS_H
#define TQ735_TESTS_HARNESS_EMULATED_BUS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bus_setup.h"
#include "temporary_files.h"

namespace usbtest {

// Names its setup in FT232R_EMULATION for this process and its children
// while it lives, starting with no converter at all.
class EmulatedBus {
public:
    EmulatedBus();
    ~EmulatedBus();
    EmulatedBus(const EmulatedBus &) = delete;
    EmulatedBus &operator=(const EmulatedBus &) = delete;

    // A converter behind which `far_side` is the serial line; with none, it
    // is a device that never answers.
    void Plug(const std::string &serial, const std::string &description,
              const std::string &far_side = "");
    void Unplug(const std::string &serial);
    // Plugs it in again as a new device, with this serial line behind it.
    void Replug(const std::string &serial, const std::string &far_side);
    // The chip keeps this latency timer whatever the host sets.
    void PinLatency(const std::string &serial, uint8_t ms);

    // What one converter did, oldest first, without its serial.
    std::vector<std::string> Events(const std::string &serial) const;

private:
    ft232r::ConverterSetup &Find(const std::string &serial);
    void Publish() const;

    tq735test::ScratchDir dir_;
    ft232r::BusSetup setup_;
    // Every plugging in gets a count of its own.
    unsigned plugs_made_ = 1;
};

// The events of a log that are among `kinds`, matched by their first word.
std::vector<std::string> Only(const std::vector<std::string> &events,
                              const std::vector<std::string> &kinds);

} // namespace usbtest

#endif
