#include "device_choice.h"

#include <cstdlib>
#include <mutex>

#include "network_address.h"

namespace d2xx {

namespace {

// What the program chose in place of the two settings, as their values
// would say it. The environment itself is never written: another thread
// may be reading it.
struct Choice {
    std::string usb;
    std::string ports;
};
std::mutex choiceMutex;
std::optional<Choice> choice;

// The program's choice of `chosen` while there is one, or else the setting
// `name`.
std::string setting(std::string Choice::*chosen, const char *name)
{
    {
        const std::lock_guard<std::mutex> lock(choiceMutex);
        if (choice)
            return (*choice).*chosen;
    }
    const char *value = ::secure_getenv(name);
    return value ? value : "";
}

std::string usbSetting()
{
    return setting(&Choice::usb, "D2XX_USB");
}

std::string portsSetting()
{
    return setting(&Choice::ports, "D2XX_PORTS");
}

// Splits at `separator`; with `networkNames`, not inside the network name
// that starts an entry.
std::vector<std::string> splitList(const std::string &list, char separator, bool networkNames)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, networkNames ? networkNameEnd(list, start) : start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

} // namespace

std::vector<std::string> splitPortList(const std::string &list)
{
    return splitList(list, ':', true);
}

std::vector<std::string> splitSerialList(const std::string &list)
{
    return splitList(list, ',', false);
}

std::vector<std::string> namedPorts()
{
    return splitPortList(portsSetting());
}

bool usbTried()
{
    return usbSetting() != "off";
}

std::vector<std::string> chosenUsbSerials()
{
    return usbTried() ? splitSerialList(usbSetting()) : std::vector<std::string>{};
}

std::optional<std::string> joinPortList(const std::vector<std::string> &ports)
{
    std::string list;
    for (const std::string &port : ports) {
        if (splitPortList(port) != std::vector<std::string>{port})
            return std::nullopt;
        list += (list.empty() ? "" : ":") + port;
    }
    return list;
}

bool choosePortsOnly(const std::vector<std::string> &ports)
{
    const auto list = joinPortList(ports);
    if (!list)
        return false;
    const std::lock_guard<std::mutex> lock(choiceMutex);
    choice = Choice{"off", *list};
    return true;
}

void chooseUsbConverterOnly(const std::string &serial)
{
    const std::lock_guard<std::mutex> lock(choiceMutex);
    choice = Choice{serial, ""};
}

void chooseFromSettings()
{
    const std::lock_guard<std::mutex> lock(choiceMutex);
    choice.reset();
}

} // namespace d2xx
