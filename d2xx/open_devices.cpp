#include "open_devices.h"

namespace d2xx {

FT_HANDLE OpenDevices::Add(std::unique_ptr<Port> port)
{
    auto device = std::make_shared<OpenDevice>(std::move(port));
    FT_HANDLE handle = device.get();
    const std::lock_guard<std::mutex> lock(mutex_);
    devices_.emplace(handle, std::move(device));
    return handle;
}

std::shared_ptr<OpenDevice> OpenDevices::Find(FT_HANDLE handle) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = devices_.find(handle);
    return found == devices_.end() ? nullptr : found->second;
}

bool OpenDevices::Remove(FT_HANDLE handle)
{
    std::shared_ptr<OpenDevice> closing;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = devices_.find(handle);
        if (found == devices_.end())
            return false;
        closing = std::move(found->second);
        devices_.erase(found);
    }
    return true; // `closing` may close the port here, outside the lock
}

OpenDevices &ProcessOpenDevices()
{
    // Never destroyed: other libraries' unload hooks may still close
    // their devices after this one's static objects are gone.
    static OpenDevices *const devices = new OpenDevices;
    return *devices;
}

} // namespace d2xx
