#include "device_choice.h"

#include <cstdlib>

#include "network_address.h"

namespace d2xx {

namespace {

std::string setting(const char *name)
{
    const char *value = ::secure_getenv(name);
    return value ? value : "";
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
    return splitPortList(setting("D2XX_PORTS"));
}

bool usbTried()
{
    return setting("D2XX_USB") != "off";
}

std::vector<std::string> chosenUsbSerials()
{
    return usbTried() ? splitSerialList(setting("D2XX_USB")) : std::vector<std::string>{};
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
    ::setenv("D2XX_USB", "off", 1);
    ::setenv("D2XX_PORTS", list->c_str(), 1);
    return true;
}

void chooseUsbConverterOnly(const std::string &serial)
{
    ::setenv("D2XX_USB", serial.c_str(), 1);
    ::setenv("D2XX_PORTS", "", 1);
}

} // namespace d2xx
