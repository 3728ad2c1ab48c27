#ifndef TQ735_BOARD_CONVERTER_LISTING_H
#define TQ735_BOARD_CONVERTER_LISTING_H

// The USB converters as D2XX_ListUsbConverters lists them, however the call
// is reached: linked, or bound by name at run time.

#include <cstdint>
#include <vector>

#include <d2xx_choice.h>

#include "port_choice.h"

namespace tq735 {

// Counted first, then fetched; a converter plugged in meanwhile waits for the
// next listing. None when either call fails.
template <typename ListCall> std::vector<UsbConverter> ConvertersListedBy(ListCall &&list)
{
    uint32_t count = 0;
    if (list(nullptr, 0, &count) != FT_OK)
        return {};
    std::vector<D2XX_USB_CONVERTER> listed(count);
    if (list(listed.data(), count, &count) != FT_OK)
        return {};
    std::vector<UsbConverter> converters;
    for (uint32_t i = 0; i < count && i < listed.size(); ++i)
        converters.push_back({listed[i].serial, listed[i].description});
    return converters;
}

} // namespace tq735

#endif
