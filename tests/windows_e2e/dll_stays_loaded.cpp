// Our FTD2XX.DLL, loaded and freed as a program may: it unloads while no
// network port was opened, and stays loaded once one was, since a lookup
// left waiting for its resolver still runs the DLL's code later.
// Usage: dll_stays_loaded FTD2XX.DLL
#include <windows.h>

#include <cstdio>

#include <d2xx_choice.h>
#include <ftd2xx.h>

namespace {

bool Loaded(const char *path)
{
    return ::GetModuleHandleA(path) != nullptr;
}

template <class Function> Function *Bound(HMODULE dll, const char *name)
{
    return reinterpret_cast<Function *>(reinterpret_cast<void (*)()>(::GetProcAddress(dll, name)));
}

int Fail(const char *what)
{
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Fail("usage: dll_stays_loaded FTD2XX.DLL");
    const char *path = argv[1];
    HMODULE dll = ::LoadLibraryA(path);
    if (!dll)
        return Fail("the DLL does not load");
    ::FreeLibrary(dll);
    if (Loaded(path))
        return Fail("the DLL stays loaded without any network port opened");

    dll = ::LoadLibraryA(path);
    auto *choose = Bound<decltype(D2XX_ChoosePorts)>(dll, "D2XX_ChoosePorts");
    auto *open = Bound<decltype(FT_Open)>(dll, "FT_Open");
    if (!choose || !open)
        return Fail("no D2XX_ChoosePorts or FT_Open");
    // Port 1 of the loopback: refused at once.
    const char *const ports[] = {"tcp://127.0.0.1:1"};
    FT_HANDLE handle = nullptr;
    if (choose(ports, 1) != FT_OK || open(0, &handle) != FT_DEVICE_NOT_OPENED)
        return Fail("the refused network port did not fail its open");
    ::FreeLibrary(dll);
    if (!Loaded(path))
        return Fail("the DLL unloaded after a network port was opened");
    std::puts("unloads before a network open, stays loaded after one: ok");
    return 0;
}
