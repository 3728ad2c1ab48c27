/*
 * Discovery choices passed straight to the linked device library: each function is one call, or a
 * loop of them, and reports the library's status as a bool, a list or a text; VendorDriver is
 * false here.
 */
#include "port_choice.h"

#include <d2xx_choice.h>

#include "converter_listing.h"

namespace tq735 {

std::vector<UsbConverter> UsbConverters()
{
    return ConvertersListedBy(D2XX_ListUsbConverters);
}

std::vector<std::string> NamedPorts()
{
    std::vector<std::string> ports;
    std::vector<char> name(4096);
    for (uint32_t index = 0;; ++index) {
        FT_STATUS status =
            D2XX_GetNamedPort(index, name.data(), static_cast<uint32_t>(name.size()));
        // A name longer than the buffer gets the same index asked again with twice the room, up to
        // 1 MiB; a longer name, or any other failure, ends the list there.
        while (status == FT_INSUFFICIENT_RESOURCES && name.size() < (1u << 20)) {
            name.resize(name.size() * 2);
            status = D2XX_GetNamedPort(index, name.data(), static_cast<uint32_t>(name.size()));
        }
        if (status != FT_OK)
            return ports;
        ports.emplace_back(name.data());
    }
}

bool VendorDriver()
{
    return false;
}

bool UsbTried()
{
    return D2XX_UsbTried() != 0;
}

bool ChoosePortsOnly(const std::vector<std::string> &ports)
{
    std::vector<const char *> names;
    for (const std::string &port : ports)
        names.push_back(port.c_str());
    return D2XX_ChoosePorts(names.data(), static_cast<uint32_t>(names.size())) == FT_OK;
}

void ChooseUsbOnly(const std::string &serial)
{
    D2XX_ChooseUsbConverter(serial.c_str());
}

void ChooseFromSettings()
{
    D2XX_ChooseFromSettings();
}

std::string PortProblem(const std::string &port)
{
    // The reason from the open that discovery made; a port it did not reach
    // is opened here to find one.
    char problem[256] = {};
    FT_STATUS status = D2XX_GetOpenProblem(port.c_str(), problem, sizeof problem);
    if (status == FT_DEVICE_NOT_FOUND)
        status = D2XX_GetPortProblem(port.c_str(), problem, sizeof problem);
    if (status != FT_OK)
        return "cannot be tried";
    // Success with an empty reason gives the text that the port opened but nothing answered.
    return problem[0] != '\0' ? problem : "opened, but no TQ-735 answered";
}

} // namespace tq735
