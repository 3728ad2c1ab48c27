// What the emulated USB bus holds, as a test writes it to the setup file
// that FT232R_EMULATION names and the stand-in libusb reads back. One line
// a record, fields separated by tabs:
//   events     <path of the event log>
//   converter  <serial> <description> <far side tty or -> <plugs> <pinned latency ms or ->
// `plugs` counts how often the converter was plugged in; 0 means it is not
// plugged in now, and each new count is a fresh device on the bus.
#ifndef TQ735_TESTS_HARNESS_BUS_SETUP_H
#define TQ735_TESTS_HARNESS_BUS_SETUP_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ft232r {

// The environment variable that names the setup file.
inline constexpr const char *kSetupVariable = "FT232R_EMULATION";

struct ConverterSetup {
    std::string serial;
    std::string description;
    // The tty that stands for the converter's serial line: the pseudo-terminal
    // of the board behind it. Empty: nothing listens and nothing answers.
    std::string far_side;
    unsigned plugs = 1;
    // A latency timer the chip keeps whatever the host sets, so that a
    // measurement can run the library at another latency than its own.
    std::optional<uint8_t> pinned_latency_ms;
};

struct BusSetup {
    std::string event_log;
    std::vector<ConverterSetup> converters;
};

std::string FormatBusSetup(const BusSetup &setup);
// None when a line is not one of the two records or a field is out of range.
std::optional<BusSetup> ParseBusSetup(const std::string &text);

} // namespace ft232r

#endif
