#include "device_lock.h"

#include <windows.h>

namespace {

CRITICAL_SECTION DeviceLock;

} // namespace

void DeviceLockEnter()
{
    EnterCriticalSection(&DeviceLock);
}

void DeviceLockLeave()
{
    LeaveCriticalSection(&DeviceLock);
}

// The library's entry routine, called by the C runtime's own DLL start-up:
// the lock lives exactly as long as the library is attached to the process.
// An open board is not closed on detach; its caller closes it first.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&DeviceLock);
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&DeviceLock);
    return TRUE;
}
