#include "device_list.h"

#include <cstdlib>

#include "serial_port.h"
#include "usb_port.h"

namespace d2xx {

std::vector<std::string> splitPortList(const std::string &list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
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
    const size_t count = countUsbConverters() + serialPortsFromEnvironment().size();
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

FT_STATUS openListedDevice(uint32_t index, std::unique_ptr<Port> &port)
{
    const size_t usbCount = countUsbConverters();
    if (index < usbCount) {
        port = openUsbConverter(index);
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
