#include "device_list.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "device_choice.h"
#include "network_address.h"
#include "network_port.h"
#include "open_problems.h"
#include "serial_port.h"

namespace d2xx {

namespace {

bool Chosen(const std::vector<std::string> &serials, const std::string &serial)
{
    return serials.empty() || std::find(serials.begin(), serials.end(), serial) != serials.end();
}

// The bus indices of the USB converters that D2XX_USB lets us try. Only a
// list of serial numbers reads the converters' descriptors; without one
// the bus is counted as it is, and "off" does not touch it at all.
std::vector<size_t> ChosenUsbConverters()
{
    std::vector<size_t> indices;
    if (!UsbTried())
        return indices;
    const std::vector<std::string> serials = ChosenUsbSerials();
    if (serials.empty()) {
        const size_t count = CountUsbConverters();
        for (size_t index = 0; index < count; ++index)
            indices.push_back(index);
        return indices;
    }
    const std::vector<UsbConverterStrings> converters = ReadUsbConverterStrings();
    for (size_t index = 0; index < converters.size(); ++index) {
        if (Chosen(serials, converters[index].serial))
            indices.push_back(index);
    }
    return indices;
}

// The USB part of the last listing. An open that follows a listing soon
// takes its converters from there: looking at the bus again costs a
// library set-up and an event thread each time, and the indices a caller
// opens are those it was just given.
class UsbListing {
public:
    std::vector<size_t> Fresh()
    {
        std::vector<size_t> converters = ChosenUsbConverters();
        const std::lock_guard<std::mutex> lock(mutex_);
        converters_ = converters;
        listed_at_ = Clock::now();
        return converters;
    }

    std::vector<size_t> Recent()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (listed_at_ && Clock::now() - *listed_at_ < kKeptFor)
                return converters_;
        }
        return Fresh();
    }

private:
    using Clock = std::chrono::steady_clock;
    // Long enough for an open that tries every device of a listing in turn,
    // each given its second.
    static constexpr std::chrono::seconds kKeptFor{5};

    std::mutex mutex_;
    std::vector<size_t> converters_;
    std::optional<Clock::time_point> listed_at_;
};

UsbListing &LastUsbListing()
{
    // Never destroyed, as the open devices are not: entry points may run
    // from other libraries' unload hooks.
    static UsbListing *const listing = new UsbListing;
    return *listing;
}

} // namespace

uint32_t CountDevices()
{
    const size_t count = LastUsbListing().Fresh().size() + NamedPorts().size();
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

std::vector<UsbConverterStrings> ListUsbConverters()
{
    std::vector<UsbConverterStrings> listed;
    if (!UsbTried())
        return listed;
    const std::vector<std::string> serials = ChosenUsbSerials();
    for (const UsbConverterStrings &converter : ReadUsbConverterStrings()) {
        if (Chosen(serials, converter.serial))
            listed.push_back(converter);
    }
    return listed;
}

FT_STATUS OpenListedDevice(uint32_t index, std::unique_ptr<Port> &port)
{
    const std::vector<size_t> converters = LastUsbListing().Recent();
    const size_t usb_count = converters.size();
    if (index < usb_count) {
        port = OpenUsbConverter(converters[index]);
    } else {
        const auto names = NamedPorts();
        const size_t port_index = index - usb_count;
        if (port_index >= names.size())
            return FT_DEVICE_NOT_FOUND;
        port = OpenNamedPort(names[port_index]).port;
    }
    return port ? FT_OK : FT_DEVICE_NOT_OPENED;
}

namespace {

OpenedPort OpenPortNamed(const std::string &name)
{
    return IsNetworkName(name) ? OpenNetworkPortNamed(name) : OpenSerialPort(name);
}

} // namespace

OpenedPort OpenNamedPort(const std::string &name)
{
    OpenedPort opened = OpenPortNamed(name);
    KeepOpenProblem(name, opened.problem);
    return opened;
}

} // namespace d2xx
