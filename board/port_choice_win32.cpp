// The device choice on Windows, through whichever FTD2XX.DLL the device
// library loaded: our own over COM ports exports libftd2xx's calls for it;
// FTDI's exports its device information list instead, and chooses by USB.
// Both are bound by name at run time, so that the client starts with
// either.
#include "port_choice.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <mutex>

#include <d2xx_choice.h>

#include "converter_listing.h"

namespace tq735 {

namespace {

// FTDI's device information list, as its D2XX programmer's guide gives
// the two calls.
typedef FT_STATUS(FT_CALL CreateDeviceInfoListCall)(uint32_t *count);
typedef FT_STATUS(FT_CALL GetDeviceInfoDetailCall)(uint32_t index, uint32_t *flags, uint32_t *type,
                                                   uint32_t *id, uint32_t *location, char *serial,
                                                   char *description, FT_HANDLE *handle);

// The guide's sizes are 16 and 64 bytes; room to spare, and cut to the
// buffer whatever the driver writes.
constexpr size_t kSerialSize = 64;
constexpr size_t kDescriptionSize = 128;

template <class Function> Function *Bound(const char *name)
{
    // Loaded by TQ735usb.dll's imports before the client's first call.
    const HMODULE driver = ::GetModuleHandleW(L"FTD2XX.DLL");
    if (!driver)
        return nullptr;
    return reinterpret_cast<Function *>(
        reinterpret_cast<void (*)()>(::GetProcAddress(driver, name)));
}

// The text up to its NUL, never past the buffer.
template <size_t Size> std::string Terminated(const std::array<char, Size> &text)
{
    return std::string(text.data(), strnlen(text.data(), Size));
}

// The vendor's converters in the order of FT_Open's indices.
std::vector<UsbConverter> VendorConverters()
{
    auto *create = Bound<CreateDeviceInfoListCall>("FT_CreateDeviceInfoList");
    auto *detail = Bound<GetDeviceInfoDetailCall>("FT_GetDeviceInfoDetail");
    uint32_t count = 0;
    if (!create || !detail || create(&count) != FT_OK)
        return {};
    std::vector<UsbConverter> converters;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t flags = 0, type = 0, id = 0, location = 0;
        std::array<char, kSerialSize> serial{};
        std::array<char, kDescriptionSize> description{};
        FT_HANDLE handle = nullptr;
        if (detail(index, &flags, &type, &id, &location, serial.data(), description.data(),
                   &handle) != FT_OK)
            continue;
        converters.push_back({Terminated(serial), Terminated(description), index});
    }
    return converters;
}

// The converters held open so that the device library, which opens the
// first converter that answers, meets the chosen one alone.
class HeldConverters {
public:
    ~HeldConverters() { Release(); }

    void HoldAllBut(const std::string &serial)
    {
        Release();
        auto *open = Bound<decltype(FT_Open)>("FT_Open");
        if (!open)
            return;
        for (const UsbConverter &converter : VendorConverters()) {
            FT_HANDLE handle = nullptr;
            // One that will not open is closed to the device library too.
            if (converter.serial != serial &&
                open(static_cast<int>(*converter.index), &handle) == FT_OK)
                held_.push_back(handle);
        }
    }

    void Release()
    {
        auto *close = Bound<decltype(FT_Close)>("FT_Close");
        for (FT_HANDLE handle : held_) {
            if (close)
                close(handle);
        }
        held_.clear();
    }

private:
    std::vector<FT_HANDLE> held_;
};

std::mutex HeldMutex;
HeldConverters Held;

} // namespace

bool VendorDriver()
{
    return Bound<decltype(D2XX_ChoosePorts)>("D2XX_ChoosePorts") == nullptr;
}

std::vector<UsbConverter> UsbConverters()
{
    if (VendorDriver())
        return VendorConverters();
    auto *list = Bound<decltype(D2XX_ListUsbConverters)>("D2XX_ListUsbConverters");
    if (!list)
        return {};
    return ConvertersListedBy(list);
}

std::vector<std::string> NamedPorts()
{
    auto *named = Bound<decltype(D2XX_GetNamedPort)>("D2XX_GetNamedPort");
    std::vector<std::string> ports;
    if (!named)
        return ports;
    // A COM port's name is short; a longer entry is cut, never read past.
    std::array<char, 4096> name{};
    for (uint32_t index = 0;; ++index) {
        const FT_STATUS status = named(index, name.data(), static_cast<uint32_t>(name.size()));
        if (status != FT_OK && status != FT_INSUFFICIENT_RESOURCES)
            return ports;
        name.back() = '\0';
        ports.emplace_back(name.data());
    }
}

bool UsbTried()
{
    auto *tried = Bound<decltype(D2XX_UsbTried)>("D2XX_UsbTried");
    return tried ? tried() != 0 : true;
}

bool ChoosePortsOnly(const std::vector<std::string> &ports)
{
    auto *choose = Bound<decltype(D2XX_ChoosePorts)>("D2XX_ChoosePorts");
    if (!choose)
        return false;
    std::vector<const char *> names;
    for (const std::string &port : ports)
        names.push_back(port.c_str());
    return choose(names.data(), static_cast<uint32_t>(names.size())) == FT_OK;
}

void ChooseUsbOnly(const std::string &serial)
{
    if (auto *choose = Bound<decltype(D2XX_ChooseUsbConverter)>("D2XX_ChooseUsbConverter")) {
        choose(serial.c_str());
        return;
    }
    const std::lock_guard<std::mutex> lock(HeldMutex);
    Held.HoldAllBut(serial);
}

void ChooseFromSettings()
{
    if (auto *choose = Bound<decltype(D2XX_ChooseFromSettings)>("D2XX_ChooseFromSettings"))
        choose();
    const std::lock_guard<std::mutex> lock(HeldMutex);
    Held.Release();
}

std::string PortProblem(const std::string &port)
{
    // The reason from the open that discovery made; a port it did not reach
    // is opened here to find one.
    auto *kept = Bound<decltype(D2XX_GetOpenProblem)>("D2XX_GetOpenProblem");
    auto *problem_of = Bound<decltype(D2XX_GetPortProblem)>("D2XX_GetPortProblem");
    std::array<char, 256> problem{};
    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    if (kept)
        status = kept(port.c_str(), problem.data(), problem.size());
    if (status == FT_DEVICE_NOT_FOUND && problem_of)
        status = problem_of(port.c_str(), problem.data(), problem.size());
    if (status != FT_OK)
        return "cannot be tried";
    problem.back() = '\0';
    return problem[0] != '\0' ? problem.data() : "opened, but no TQ-735 answered";
}

} // namespace tq735
