// The device choice on Windows: the COM ports of D2XX_PORTS, or those a
// program chose for itself in their place. There is no USB part here, so
// choosing a USB converter leaves nothing to try.
#include <cstdlib>
#include <mutex>
#include <optional>

#include "com_device_list_win32.h"
#include "device_choice.h"

namespace d2xx {

namespace {

std::mutex ChoiceMutex;
// The chosen ports while the program has a choice of its own.
std::optional<std::vector<std::string>> ChosenPorts;

} // namespace

std::vector<std::string> NamedPorts()
{
    {
        const std::lock_guard<std::mutex> lock(ChoiceMutex);
        if (ChosenPorts)
            return *ChosenPorts;
    }
    const char *list = std::getenv("D2XX_PORTS");
    return list ? SplitComPortList(list) : std::vector<std::string>{};
}

bool UsbTried()
{
    return false;
}

// A name must read back as itself from a D2XX_PORTS list.
bool ChoosePortsOnly(const std::vector<std::string> &ports)
{
    for (const std::string &port : ports) {
        if (SplitComPortList(port) != std::vector<std::string>{port})
            return false;
    }
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    ChosenPorts = ports;
    return true;
}

void ChooseUsbConverterOnly(const std::string &)
{
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    ChosenPorts.emplace();
}

void ChooseFromSettings()
{
    const std::lock_guard<std::mutex> lock(ChoiceMutex);
    ChosenPorts.reset();
}

} // namespace d2xx
