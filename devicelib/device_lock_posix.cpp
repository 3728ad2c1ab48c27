#include "device_lock.h"

#include <pthread.h>

namespace {

pthread_mutex_t DeviceLock;

// Load and unload hooks of the shared library: the lock lives exactly as long
// as the library is attached to the process.
__attribute__((constructor)) void CreateDeviceLock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&DeviceLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

__attribute__((destructor)) void DeleteDeviceLock()
{
    pthread_mutex_destroy(&DeviceLock);
}

} // namespace

void DeviceLockEnter()
{
    pthread_mutex_lock(&DeviceLock);
}

void DeviceLockLeave()
{
    pthread_mutex_unlock(&DeviceLock);
}
