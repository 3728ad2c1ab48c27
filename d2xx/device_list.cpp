#include "device_list.h"

#include <algorithm>

#include "device_choice.h"
#include "network_address.h"
#include "network_port.h"
#include "serial_port.h"

namespace d2xx {

namespace {

bool chosen(const std::vector<std::string> &serials, const std::string &serial)
{
    return serials.empty() || std::find(serials.begin(), serials.end(), serial) != serials.end();
}

// The bus indices of the USB converters that D2XX_USB lets us try. Only a
// list of serial numbers reads the converters' descriptors; without one
// the bus is counted as it is, and "off" does not touch it at all.
std::vector<size_t> chosenUsbConverters()
{
    std::vector<size_t> indices;
    if (!usbTried())
        return indices;
    const std::vector<std::string> serials = chosenUsbSerials();
    if (serials.empty()) {
        const size_t count = countUsbConverters();
        for (size_t index = 0; index < count; ++index)
            indices.push_back(index);
        return indices;
    }
    const std::vector<UsbConverterStrings> converters = usbConverterStrings();
    for (size_t index = 0; index < converters.size(); ++index) {
        if (chosen(serials, converters[index].serial))
            indices.push_back(index);
    }
    return indices;
}

} // namespace

uint32_t countDevices()
{
    const size_t count = chosenUsbConverters().size() + namedPorts().size();
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

std::vector<UsbConverterStrings> listUsbConverters()
{
    std::vector<UsbConverterStrings> listed;
    if (!usbTried())
        return listed;
    const std::vector<std::string> serials = chosenUsbSerials();
    for (const UsbConverterStrings &converter : usbConverterStrings()) {
        if (chosen(serials, converter.serial))
            listed.push_back(converter);
    }
    return listed;
}

FT_STATUS openListedDevice(uint32_t index, std::unique_ptr<Port> &port)
{
    const std::vector<size_t> converters = chosenUsbConverters();
    const size_t usbCount = converters.size();
    if (index < usbCount) {
        port = openUsbConverter(converters[index]);
    } else {
        const auto names = namedPorts();
        const size_t portIndex = index - usbCount;
        if (portIndex >= names.size())
            return FT_DEVICE_NOT_FOUND;
        port = openNamedPort(names[portIndex]).port;
    }
    return port ? FT_OK : FT_DEVICE_NOT_OPENED;
}

OpenedPort openNamedPort(const std::string &name)
{
    if (!isNetworkName(name))
        return openSerialPort(name);
    const auto address = parseNetworkAddress(name);
    if (!address)
        return {nullptr, "not a network address of the form rfc2217://HOST:PORT or tcp://HOST:PORT"};
    return openNetworkPort(*address);
}

} // namespace d2xx
