// The devices this process holds open, and the handles it gave out for
// them. A handle is the address of its OpenDevice; it is only ever looked
// up, never dereferenced, so a stale or made-up handle is harmless.
#ifndef D2XX_OPEN_DEVICES_H
#define D2XX_OPEN_DEVICES_H

#include <map>
#include <memory>
#include <mutex>

#include "ftd2xx.h"
#include "port.h"

namespace d2xx {

struct Timeouts {
    // 0 waits until done, as D2XX does before FT_SetTimeouts.
    uint32_t read_ms = 0;
    uint32_t write_ms = 0;
};

// One open device; calls on one handle run one at a time.
class OpenDevice {
public:
    explicit OpenDevice(std::unique_ptr<Port> port)
        : port_(std::move(port))
    {
    }

    template <class Operation> FT_STATUS Use(Operation operation)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return operation(*port_, timeouts_);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<Port> port_;
    Timeouts timeouts_;
};

class OpenDevices {
public:
    FT_HANDLE Add(std::unique_ptr<Port> port);
    // The device behind `handle`, kept alive while the caller uses it even
    // if another thread closes it meanwhile; null for unknown handles.
    std::shared_ptr<OpenDevice> Find(FT_HANDLE handle) const;
    // Forgets `handle`; the device closes when its last user is done.
    bool Remove(FT_HANDLE handle);

private:
    mutable std::mutex mutex_;
    std::map<FT_HANDLE, std::shared_ptr<OpenDevice>> devices_;
};

// The process-wide set.
OpenDevices &ProcessOpenDevices();

} // namespace d2xx

#endif
