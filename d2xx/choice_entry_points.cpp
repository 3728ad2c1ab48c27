// libftd2xx's calls for the device choice, over device_choice and
// device_list. Nothing thrown leaves here.
#include "d2xx_choice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "device_choice.h"
#include "device_list.h"
#include "guarded_call.h"
#include "open_problems.h"

using d2xx::Guarded;

namespace {

// Copies `text` NUL-terminated into the `size` bytes at `out`, cut to fit;
// whether all of it fitted.
bool CopyText(const std::string &text, char *out, size_t size)
{
    // With no room even for the NUL, nothing is written.
    if (size == 0)
        return false;
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    // E.g. "ABC" into 3 bytes writes "AB" and a NUL and gives false.
    return length == text.size();
}

} // namespace

extern "C" {

// Counts as tried if reading the setting throws.
int FT_CALL D2XX_UsbTried(void)
{
    try {
        return d2xx::UsbTried() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

FT_STATUS FT_CALL D2XX_ListUsbConverters(D2XX_USB_CONVERTER *converters, uint32_t capacity,
                                         uint32_t *count)
{
    return Guarded([&]() -> FT_STATUS {
        // converters may be null only with capacity 0, which asks for the count alone.
        if (!count || (capacity > 0 && !converters))
            return FT_INVALID_PARAMETER;
        const auto listed = d2xx::ListUsbConverters();
        // At most capacity entries are written, but *count is the full number, so a count above
        // capacity tells the caller its array was short; strings that do not fit are cut without
        // notice.
        for (size_t i = 0; i < listed.size() && i < capacity; ++i) {
            CopyText(listed[i].serial, converters[i].serial, sizeof converters[i].serial);
            CopyText(listed[i].description, converters[i].description,
                     sizeof converters[i].description);
        }
        *count = static_cast<uint32_t>(std::min<size_t>(listed.size(), UINT32_MAX));
        return FT_OK;
    });
}

FT_STATUS FT_CALL D2XX_GetNamedPort(uint32_t index, char *name, uint32_t size)
{
    return Guarded([&]() -> FT_STATUS {
        if (!name)
            return FT_INVALID_PARAMETER;
        // The list is read anew on each call, so an index is only good while the choice and
        // D2XX_PORTS stay the same.
        const auto ports = d2xx::NamedPorts();
        if (index >= ports.size())
            return FT_DEVICE_NOT_FOUND;
        // A name cut to fit is still written, but the call reports FT_INSUFFICIENT_RESOURCES.
        return CopyText(ports[index], name, size) ? FT_OK : FT_INSUFFICIENT_RESOURCES;
    });
}

FT_STATUS FT_CALL D2XX_GetPortProblem(const char *name, char *problem, uint32_t size)
{
    return Guarded([&]() -> FT_STATUS {
        if (!name || !problem || size == 0)
            return FT_INVALID_PARAMETER;
        // Opens the port to learn its problem, which OpenNamedPort also keeps under the name; the
        // text is cut to fit and the call returns FT_OK either way.
        CopyText(d2xx::OpenNamedPort(name).problem, problem, size);
        return FT_OK;
    });
}

FT_STATUS FT_CALL D2XX_GetOpenProblem(const char *name, char *problem, uint32_t size)
{
    return Guarded([&]() -> FT_STATUS {
        if (!name || !problem || size == 0)
            return FT_INVALID_PARAMETER;
        // A false from KeptOpenProblem becomes FT_DEVICE_NOT_FOUND.
        return d2xx::KeptOpenProblem(name, problem, size) ? FT_OK : FT_DEVICE_NOT_FOUND;
    });
}

FT_STATUS FT_CALL D2XX_ChoosePorts(const char *const *names, uint32_t count)
{
    return Guarded([&]() -> FT_STATUS {
        // names may be null only with count 0; then the list is empty, USB is set to off, and no
        // device is tried at all.
        if (count > 0 && !names)
            return FT_INVALID_PARAMETER;
        std::vector<std::string> ports;
        for (uint32_t i = 0; i < count; ++i) {
            // A null entry rejects the call before the choice changes.
            if (!names[i])
                return FT_INVALID_PARAMETER;
            ports.emplace_back(names[i]);
        }
        // An empty name or a path with a colon cannot be joined into a list; the old choice then
        // stays.
        return d2xx::ChoosePortsOnly(ports) ? FT_OK : FT_INVALID_PARAMETER;
    });
}

FT_STATUS FT_CALL D2XX_ChooseUsbConverter(const char *serial)
{
    return Guarded([&]() -> FT_STATUS {
        if (!serial)
            return FT_INVALID_PARAMETER;
        // The serial is stored as a D2XX_USB value, so it is later split at commas and "off" turns
        // USB off.
        d2xx::ChooseUsbConverterOnly(serial);
        return FT_OK;
    });
}

FT_STATUS FT_CALL D2XX_ChooseFromSettings(void)
{
    return Guarded([]() -> FT_STATUS {
        d2xx::ChooseFromSettings();
        return FT_OK;
    });
}

} // extern "C"
