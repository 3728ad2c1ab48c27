// What `tq735 list` found: each device that discovery would try, and what
// trying it alone gave, as text for people and as JSON for scripts.
#ifndef TQ735_TOOLS_DEVICE_LISTING_H
#define TQ735_TOOLS_DEVICE_LISTING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tq735 {

// Every member has its initializer, so that a device is listed by its
// kind and name alone.
struct ListedDevice {
    enum class Kind { kUsb, kPort };
    Kind kind = Kind::kPort;
    std::string serial{};              // a USB converter's serial number
    std::string description{};         // and its description
    std::string path{};                // a port's path
    std::optional<std::string> info{}; // the information text, when a TQ-735 answered
    std::string problem{};             // why a port gave no board
    std::optional<uint32_t> index{};   // a converter's place in its driver's list
};

// A line per device, or a line that says there were none.
std::string ListingText(const std::vector<ListedDevice> &devices);
// An array with an object per device.
nlohmann::ordered_json ListingJson(const std::vector<ListedDevice> &devices);

} // namespace tq735

#endif
