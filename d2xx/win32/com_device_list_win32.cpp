/*
 * Counts and opens devices by the port names the device choice gives, looked up afresh at each
 * call, so an index means the list as it stands then. No USB converters are listed. A name opens
 * as a network or COM port by its form, and its open problem is passed on under that name.
 */
#include "com_device_list_win32.h"

#include "com_port_win32.h"
#include "device_choice.h"
#include "device_list.h"
#include "network_address.h"
#include "network_port.h"
#include "open_problems.h"

namespace d2xx {

std::vector<std::string> SplitComPortList(const std::string &list)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The <= test also examines an empty entry after a trailing ';'; blank entries are skipped, so
    // " COM3 ;;COM4" gives COM3 and COM4.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        const size_t first = entry.find_first_not_of(" \t");
        if (first != std::string::npos)
            names.push_back(entry.substr(first, entry.find_last_not_of(" \t") - first + 1));
        start = end + 1;
    }
    return names;
}

uint32_t CountDevices()
{
    const size_t count = NamedPorts().size();
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

std::vector<UsbConverterStrings> ListUsbConverters()
{
    return {};
}

FT_STATUS OpenListedDevice(uint32_t index, std::unique_ptr<Port> &port)
{
    const auto names = NamedPorts();
    if (index >= names.size())
        return FT_DEVICE_NOT_FOUND;
    port = OpenNamedPort(names[index]).port;
    return port ? FT_OK : FT_DEVICE_NOT_OPENED;
}

OpenedPort OpenNamedPort(const std::string &name)
{
    OpenedPort opened = IsNetworkName(name) ? OpenNetworkPortNamed(name) : OpenComPort(name);
    KeepOpenProblem(name, opened.problem);
    return opened;
}

} // namespace d2xx
