#include "device_list.h"

#include <algorithm>
#include <cstdlib>

#include "serial_port.h"
#include "usb_port.h"

namespace d2xx {

namespace {

std::vector<std::string> splitList(const std::string &list, char separator)
{
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(separator, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The bus indices of the USB converters that D2XX_USB lets us try. Only a
// list of serial numbers reads the converters' descriptors; without one
// the bus is counted as it is, and "off" does not touch it at all.
std::vector<size_t> chosenUsbConverters()
{
    const char *setting = ::secure_getenv("D2XX_USB");
    const std::string choice = setting ? setting : "";
    std::vector<size_t> chosen;
    if (choice == "off")
        return chosen;
    const size_t count = countUsbConverters();
    const std::vector<std::string> serials = splitSerialList(choice);
    for (size_t index = 0; index < count; ++index) {
        if (serials.empty() ||
            std::find(serials.begin(), serials.end(), usbConverterSerial(index)) != serials.end())
            chosen.push_back(index);
    }
    return chosen;
}

} // namespace

std::vector<std::string> splitPortList(const std::string &list)
{
    return splitList(list, ':');
}

std::vector<std::string> splitSerialList(const std::string &list)
{
    return splitList(list, ',');
}

std::vector<std::string> serialPortsFromEnvironment()
{
    // A program running with raised privileges does not let its caller pick
    // the files it opens.
    const char *list = ::secure_getenv("D2XX_PORTS");
    return list ? splitPortList(list) : std::vector<std::string>{};
}

uint32_t countDevices()
{
    const size_t count = chosenUsbConverters().size() + serialPortsFromEnvironment().size();
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

FT_STATUS openListedDevice(uint32_t index, std::unique_ptr<Port> &port)
{
    const std::vector<size_t> converters = chosenUsbConverters();
    const size_t usbCount = converters.size();
    if (index < usbCount) {
        port = openUsbConverter(converters[index]);
    } else {
        const auto paths = serialPortsFromEnvironment();
        const size_t serialIndex = index - usbCount;
        if (serialIndex >= paths.size())
            return FT_DEVICE_NOT_FOUND;
        port = openSerialPort(paths[serialIndex]);
    }
    return port ? FT_OK : FT_DEVICE_NOT_OPENED;
}

} // namespace d2xx
