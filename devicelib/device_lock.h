// The process-wide, re-entrant lock that keeps two callers' exchanges from
// interleaving on the link. It exists from load to unload of the library.
#ifndef TQ735_DEVICE_LOCK_H
#define TQ735_DEVICE_LOCK_H

void DeviceLockEnter();
void DeviceLockLeave();

// Holds DeviceLock for one scope.
class DeviceLockGuard {
public:
    DeviceLockGuard() { DeviceLockEnter(); }
    ~DeviceLockGuard() { DeviceLockLeave(); }
    DeviceLockGuard(const DeviceLockGuard &) = delete;
    DeviceLockGuard &operator=(const DeviceLockGuard &) = delete;
};

#endif
