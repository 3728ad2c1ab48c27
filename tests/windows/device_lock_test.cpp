// TQ735usb.dll loaded and let go at run time: its entry routine must create
// DeviceLock on attach, or the first command waits on it for ever.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "tq735usb.h"

namespace {

// Each object loads TQ735usb.dll once and frees it once, so creating and destroying one runs the
// DLL's attach and detach; copying is deleted so the module is never freed twice.
class LoadedLibrary {
public:
    LoadedLibrary()
        : module_(LoadLibraryW(L"TQ735usb.dll"))
    {
    }
    ~LoadedLibrary()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    bool Loaded() const { return module_ != nullptr; }

    // Casts the export through void * to the given function type; the result is null when the name
    // is not exported.
    template <typename Function> Function *Get(const char *name) const
    {
        return reinterpret_cast<Function *>(
            reinterpret_cast<void *>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

using OpenDevice = TQ735_BOOL TQ735_CALL(void);
using GetOuts = TQ735_BOOL TQ735_CALL(int32_t *);
using GetInfo = TQ735_BOOL TQ735_CALL(const char **);

// ok and outs start at 0 and -1, so a call that never returns leaves them visibly unchanged.
struct CommandCall {
    GetOuts *get_outs;
    TQ735_BOOL ok = 0;
    int32_t outs = -1;
};

DWORD WINAPI CallGetOuts(void *argument)
{
    auto *call = static_cast<CommandCall *>(argument);
    call->ok = call->get_outs(&call->outs);
    return 0;
}

// Runs TQ735_GetOuts on a thread of its own; false when it has not returned
// within the time-out, stuck on the lock.
bool ReturnsInTime(CommandCall &call)
{
    HANDLE thread = CreateThread(nullptr, 0, CallGetOuts, &call, 0, nullptr);
    if (thread == nullptr)
        return false;
    // Waits at most ten seconds; a thread still stuck is terminated so the test can end.
    const bool returned = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    if (!returned)
        TerminateThread(thread, 1);
    CloseHandle(thread);
    return returned;
}

TEST(DeviceLockAtLoad, FirstCommandAfterLoadingReturns)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.Loaded());
    CommandCall call{library.Get<GetOuts>("TQ735_GetOuts")};
    ASSERT_NE(call.get_outs, nullptr);
    ASSERT_TRUE(ReturnsInTime(call)) << "TQ735_GetOuts waits on a lock that was never created";
    // Without an open device, the call still returns and leaves outs at 0.
    EXPECT_EQ(call.outs, 0);
}

TEST(DeviceLockAtLoad, EveryLoadFindsTheBoardThroughTheDriversOrdinals)
{
    // Three loads and unloads in one process, each one running the DLL's entry routine again.
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        LoadedLibrary library;
        ASSERT_TRUE(library.Loaded());
        ASSERT_TRUE(library.Get<OpenDevice>("TQ735_OpenDevice")());
        const char *info = nullptr;
        EXPECT_TRUE(library.Get<GetInfo>("TQ735_GetInfo")(&info));
        EXPECT_STREQ(info, "TQ-735 scripted board");
        CommandCall call{library.Get<GetOuts>("TQ735_GetOuts")};
        ASSERT_TRUE(ReturnsInTime(call));
        EXPECT_TRUE(call.ok);
        EXPECT_EQ(call.outs, 0x41);
        // Looked up with the OpenDevice type, as it too takes nothing and returns TQ735_BOOL.
        EXPECT_TRUE(library.Get<OpenDevice>("TQ735_CloseDevice")());
    }
}

} // namespace
