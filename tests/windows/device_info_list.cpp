// The vendor driver's device information list, as FTD2XX.DLL's double
// offers it to the client's `list`: a converter's serial number and
// description from its place, and whether it is open.
#include <cstdio>
#include <cstring>

#include "scripted_d2xx.h"

extern "C" {

FT_STATUS FT_CreateDeviceInfoList(uint32_t *count)
{
    if (!count)
        return FT_INVALID_PARAMETER;
    *count = static_cast<uint32_t>(ScriptedD2xx::Get().converters.size());
    return FT_OK;
}

// The serial number is "SCRIPTED" and the place; the buffers are the sizes
// the vendor documents, 16 and 64 bytes.
FT_STATUS FT_GetDeviceInfoDetail(uint32_t index, uint32_t *flags, uint32_t *type, uint32_t *id,
                                 uint32_t *location, char *serial, char *description,
                                 FT_HANDLE *handle)
{
    const auto &converters = ScriptedD2xx::Get().converters;
    if (index >= converters.size())
        return FT_DEVICE_NOT_FOUND;
    *flags = converters[index].is_open ? 1 : 0;
    *type = 5;        // an FT232R
    *id = 0x04036001; // FTDI's vendor and product id
    *location = index + 1;
    std::snprintf(serial, 16, "SCRIPTED%u", index);
    std::snprintf(description, 64, "scripted converter");
    *handle = nullptr;
    return FT_OK;
}

} // extern "C"
