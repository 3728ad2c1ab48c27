// An entry point's body with no exception let out: the caller is C code
// that knows only statuses.
#ifndef D2XX_GUARDED_CALL_H
#define D2XX_GUARDED_CALL_H

#include <new>

#include "ftd2xx.h"

namespace d2xx {

template <class Body> FT_STATUS Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return FT_INSUFFICIENT_RESOURCES;
    } catch (...) {
        return FT_IO_ERROR;
    }
}

} // namespace d2xx

#endif
