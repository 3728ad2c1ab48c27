/*
 * Renders the devices that a list run tried, as one text line or one JSON object each, with
 * ListingText and ListingJson folding them over the vector in order.
 */
#include "device_listing.h"

#include "formatting.h"

namespace tq735 {

namespace {

bool IsUsb(const ListedDevice &device)
{
    return device.kind == ListedDevice::Kind::kUsb;
}

std::string ListedText(const ListedDevice &device)
{
    // The index shows only when the driver gave one, as "#2  " before the serial.
    const std::string index = device.index ? "#" + std::to_string(*device.index) + "  " : "";
    const std::string text = IsUsb(device) ? "usb   " + index + PrintableText(device.serial) +
                                                 "  " + PrintableText(device.description)
                                           : "port  " + PrintableText(device.path);
    // A USB converter has no problem text, so a silent one gets a fixed phrase, while a port
    // reports why it gave no board.
    if (device.info)
        return text + "  TQ-735: " + PrintableText(*device.info) + "\n";
    if (!IsUsb(device))
        return text + "  no TQ-735: " + device.problem + "\n";
    return text + "  no TQ-735 answered\n";
}

nlohmann::ordered_json ListedJson(const ListedDevice &device)
{
    nlohmann::ordered_json json;
    if (IsUsb(device)) {
        json = {{"kind", "usb"}};
        if (device.index)
            json["index"] = *device.index;
        json["serial"] = device.serial;
        json["description"] = device.description;
    } else
        json = {{"kind", "port"}, {"path", device.path}};
    // Keys keep the insertion order of ordered_json; tq735 is always present, followed by info or,
    // for a port, problem.
    json["tq735"] = device.info.has_value();
    if (device.info)
        json["info"] = *device.info;
    else if (!IsUsb(device))
        json["problem"] = device.problem;
    return json;
}

} // namespace

std::string ListingText(const std::vector<ListedDevice> &devices)
{
    if (devices.empty())
        return "no devices to try\n";
    std::string text;
    for (const ListedDevice &device : devices)
        text += ListedText(device);
    return text;
}

nlohmann::ordered_json ListingJson(const std::vector<ListedDevice> &devices)
{
    // Starts as an array, so that no devices dump as [] rather than null.
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const ListedDevice &device : devices)
        json.push_back(ListedJson(device));
    return json;
}

} // namespace tq735
