#include "device_choice.h"

#include <cstdlib>
#include <mutex>

#include "network_address.h"

namespace d2xx {

namespace {

// What the program chose in place of the two settings, as their values
// would say it. The environment itself is never written: another thread
// may be reading it.
struct ProgramChoice {
    std::string usb;
    std::string ports;
};
std::mutex ChoiceMutex;
std::optional<ProgramChoice> Choice;

// The program's choice of `chosen` while there is one, or else the setting
// `name`.
std::string Setting(std::string ProgramChoice::*chosen, const char *name)
{
    {
        const std::lock_guard<std::mutex> lock(ChoiceMutex);
        if (Choice)
            return (*Choice).*chosen;
    }
    const char *value = ::secure_getenv(name);
    return value ? value : "";
}

std::string UsbSetting()
{
    return Setting(&ProgramChoice::usb, "D2XX_USB");
}

std::string PortsSetting()
{
    return Setting(&ProgramChoice::ports, "D2XX_PORTS");
}

// Splits at `separator`; with `networkNames`, not inside the network name
// that starts an entry.
std::vector<std::string> SplitList(const std::string &list, char separator, bool network_names)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, network_names ? NetworkNameEnd(list, start) : start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

} // namespace

std::vector<std::string> SplitPortList(const std::string &list)
{
    return SplitList(list, ':', true);
}

std::vector<std::string> SplitSerialList(const std::string &list)
{
    return SplitList(list, ',', false);
}

std::vector<std::string> NamedPorts()
{
    return SplitPortList(PortsSetting());
}

bool UsbTried()
{
    return UsbSetting() != "off";
}

std::vector<std::string> ChosenUsbSerials()
{
    return UsbTried() ? SplitSerialList(UsbSetting()) : std::vector<std::string>{};
}

std::optional<std::string> JoinPortList(const std::vector<std::string> &ports)
{
    std::string list;
    for (const std::string &port : ports) {
        if (SplitPortList(port) != std::vector<std::string>{port})
            return std::nullopt;
        list += (list.empty() ? "" : ":") + port;
    }
    return list;
}

bool ChoosePortsOnly(const std::vector<std::string> &ports)
{
    const auto list = JoinPortList(ports);
    if (!list)
        return false;
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    Choice = ProgramChoice{"off", *list};
    return true;
}

void ChooseUsbConverterOnly(const std::string &serial)
{
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    Choice = ProgramChoice{serial, ""};
}

void ChooseFromSettings()
{
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    Choice.reset();
}

} // namespace d2xx
