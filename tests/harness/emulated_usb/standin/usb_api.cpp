// The libusb calls that libftdi1 makes, answered by the emulated bus. Device
// and configuration descriptors are cached, as libusb's are, and still read
// after an unplug; everything done through a handle then fails with
// LIBUSB_ERROR_NO_DEVICE.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include <libusb.h>

#include "bus.h"

// The context of libusb_init: the bus is the process's own, so a context
// holds nothing.
struct libusb_context {};

// Each device list call makes a fresh one of these per plugged chip, starting at one reference;
// the chip itself is shared with the bus.
struct libusb_device {
    std::atomic<int> references{1};
    std::shared_ptr<ft232r::Chip> chip;
};

// A handle holds one reference to its device, taken in libusb_open and dropped in libusb_close;
// its address is the owner the chip keeps for a claim.
struct libusb_device_handle {
    libusb_device *device;
    // Set by libusb_set_auto_detach_kernel_driver and passed to each claim and release.
    bool auto_detach = false;
};

namespace {

using ft232r::Bus;
using ft232r::Chip;

constexpr uint8_t kConfigurationValue = 1;

Chip &ChipOf(libusb_device_handle *handle)
{
    return *handle->device->chip;
}

bool Gone(libusb_device_handle *handle)
{
    // Asked on every handle call, so a setup change that unplugs the converter shows between two
    // calls on one handle.
    return !Bus::Instance().StillPlugged(ChipOf(handle));
}

// One allocation for a configuration descriptor and all it points to, freed
// as one; the descriptor comes first so that its address is the block's.
struct ConfigurationBlock {
    // Kept first so that libusb_free_config_descriptor can cast the descriptor pointer back to the
    // whole block.
    libusb_config_descriptor configuration;
    libusb_interface interface;
    libusb_interface_descriptor setting;
    libusb_endpoint_descriptor endpoints[2];
};

libusb_endpoint_descriptor BulkEndpoint(uint8_t address)
{
    libusb_endpoint_descriptor endpoint{};
    endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoint.bEndpointAddress = address;
    endpoint.bmAttributes = LIBUSB_ENDPOINT_TRANSFER_TYPE_BULK;
    endpoint.wMaxPacketSize = ft232r::kPacketSize;
    return endpoint;
}

ConfigurationBlock *NewConfiguration()
{
    auto *block = new ConfigurationBlock{};
    block->endpoints[0] = BulkEndpoint(ft232r::kEndpointIn);
    block->endpoints[1] = BulkEndpoint(ft232r::kEndpointOut);

    libusb_interface_descriptor &setting = block->setting;
    setting.bLength = LIBUSB_DT_INTERFACE_SIZE;
    setting.bDescriptorType = LIBUSB_DT_INTERFACE;
    setting.bNumEndpoints = 2;
    setting.bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
    setting.bInterfaceSubClass = 0xFF;
    setting.bInterfaceProtocol = 0xFF;
    setting.iInterface = ft232r::kProductString;
    // The pointers lead into the same block, so the whole tree goes with one delete.
    setting.endpoint = block->endpoints;

    block->interface.altsetting = &block->setting;
    block->interface.num_altsetting = 1;

    libusb_config_descriptor &configuration = block->configuration;
    configuration.bLength = LIBUSB_DT_CONFIG_SIZE;
    configuration.bDescriptorType = LIBUSB_DT_CONFIG;
    // 9 bytes for the configuration, 9 for the interface and 7 for each of the two endpoints: 32
    // in all.
    configuration.wTotalLength =
        LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE;
    configuration.bNumInterfaces = 1;
    configuration.bConfigurationValue = kConfigurationValue;
    configuration.bmAttributes = 0xA0; // bus powered, remote wake-up
    configuration.MaxPower = 45;       // in 2 mA: 90 mA
    configuration.interface = &block->interface;
    return block;
}

} // namespace

extern "C" {

int libusb_init(libusb_context **context)
{
    // The default context, asked for with a null address, is never handed out.
    if (context)
        *context = new (std::nothrow) libusb_context;
    // A null address succeeds without allocating; a failed allocation reports NO_MEM.
    return context && !*context ? LIBUSB_ERROR_NO_MEM : LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context *context)
{
    delete context;
}

ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list)
{
    if (!list)
        return LIBUSB_ERROR_INVALID_PARAM;
    const auto chips = Bus::Instance().Plugged();
    // The list ends in a null entry, which libusb_free_device_list walks to; the count returned
    // leaves it out.
    auto **devices = new libusb_device *[chips.size() + 1];
    for (size_t i = 0; i < chips.size(); ++i)
        devices[i] = new libusb_device{{1}, chips[i]};
    devices[chips.size()] = nullptr;
    *list = devices;
    return static_cast<ssize_t>(chips.size());
}

void libusb_free_device_list(libusb_device **list, int unref_devices)
{
    if (!list)
        return;
    // Without unref_devices the devices outlive the list, for a caller that took its own
    // references.
    for (libusb_device **device = list; unref_devices && *device; ++device)
        libusb_unref_device(*device);
    delete[] list;
}

libusb_device *libusb_ref_device(libusb_device *device)
{
    ++device->references;
    return device;
}

void libusb_unref_device(libusb_device *device)
{
    // Null is ignored; the last reference, from the list or a handle, frees the device struct,
    // while the shared pointer lets the bus keep the chip.
    if (device && --device->references == 0)
        delete device;
}

uint8_t libusb_get_bus_number(libusb_device *)
{
    // Every emulated converter is on bus 1; only the address tells two apart.
    return 1;
}

uint8_t libusb_get_device_address(libusb_device *device)
{
    return device->chip->Address();
}

int libusb_get_device_descriptor(libusb_device *device, libusb_device_descriptor *descriptor)
{
    const Chip &chip = *device->chip;
    *descriptor = {};
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor->bcdUSB = 0x0200;
    descriptor->bMaxPacketSize0 = 8;
    descriptor->idVendor = ft232r::kVendorId;
    descriptor->idProduct = ft232r::kProductId;
    descriptor->bcdDevice = ft232r::kDeviceRelease;
    descriptor->iManufacturer = ft232r::kManufacturerString;
    descriptor->iProduct = ft232r::kProductString;
    // Index 0 tells the host the device has no serial string.
    descriptor->iSerialNumber = chip.Serial().empty() ? 0 : ft232r::kSerialString;
    descriptor->bNumConfigurations = 1;
    return LIBUSB_SUCCESS;
}

int libusb_get_config_descriptor(libusb_device *, uint8_t index, libusb_config_descriptor **config)
{
    // Only index 0 exists; each successful call builds a new block, which the caller frees with
    // libusb_free_config_descriptor.
    if (index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    *config = &NewConfiguration()->configuration;
    return LIBUSB_SUCCESS;
}

void libusb_free_config_descriptor(libusb_config_descriptor *config)
{
    delete reinterpret_cast<ConfigurationBlock *>(config);
}

int libusb_open(libusb_device *device, libusb_device_handle **handle)
{
    // A device from a list taken before an unplug cannot be opened.
    if (!Bus::Instance().StillPlugged(*device->chip))
        return LIBUSB_ERROR_NO_DEVICE;
    const int result = device->chip->Open();
    if (result != LIBUSB_SUCCESS)
        return result;
    *handle = new libusb_device_handle{libusb_ref_device(device)};
    return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle *handle)
{
    if (!handle)
        return;
    // The chip drops the claim if this handle holds it, before the handle's device reference goes.
    ChipOf(handle).Close(handle);
    libusb_unref_device(handle->device);
    delete handle;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle *handle, uint8_t index,
                                       unsigned char *data, int length)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (!data || length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    const auto text = ChipOf(handle).String(index);
    // An index the chip has no string for, 0 included, answers as a stalled request.
    if (!text)
        return LIBUSB_ERROR_PIPE;
    // Leaves room for the terminator: with length 8 the text "FTDI" copies 4 bytes, with length 3
    // only "FT"; the result leaves the terminator out.
    const size_t count = std::min(text->size(), static_cast<size_t>(length) - 1);
    std::memcpy(data, text->data(), count);
    data[count] = '\0';
    return static_cast<int>(count);
}

int libusb_get_configuration(libusb_device_handle *handle, int *config)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    *config = kConfigurationValue;
    return LIBUSB_SUCCESS;
}

// Only the one configuration there is, which is active already.
int libusb_set_configuration(libusb_device_handle *handle, int configuration)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    return configuration == kConfigurationValue ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle *handle, int enable)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    handle->auto_detach = enable != 0;
    return LIBUSB_SUCCESS;
}

int libusb_detach_kernel_driver(libusb_device_handle *handle, int interface_number)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    // A wrong interface here is INVALID_PARAM, while claim and release report NOT_FOUND.
    if (interface_number != 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    return ChipOf(handle).DetachKernelDriver();
}

int libusb_claim_interface(libusb_device_handle *handle, int interface_number)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (interface_number != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    return ChipOf(handle).Claim(handle, handle->auto_detach);
}

int libusb_release_interface(libusb_device_handle *handle, int interface_number)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (interface_number != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    return ChipOf(handle).Release(handle, handle->auto_detach);
}

int libusb_control_transfer(libusb_device_handle *handle, uint8_t request_type, uint8_t request,
                            uint16_t value, uint16_t index, unsigned char *data, uint16_t length,
                            unsigned int /*timeout: the emulated chip answers at once*/)
{
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    return ChipOf(handle).Control(request_type, request, value, index, data, length);
}

int libusb_bulk_transfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data,
                         int length, int *transferred, unsigned int timeout)
{
    // Cleared first, so each failing call below reports 0 bytes moved.
    if (transferred)
        *transferred = 0;
    if (Gone(handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (!data || length < 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    Chip &chip = ChipOf(handle);
    switch (endpoint) {
    case ft232r::kEndpointOut:
        return chip.BulkOut(handle, data, length, transferred);
    case ft232r::kEndpointIn:
        // The lambda lets a long wait inside BulkIn notice an unplug through the bus.
        return chip.BulkIn(handle, data, length, transferred, timeout,
                           [&] { return Bus::Instance().StillPlugged(chip); });
    default:
        return LIBUSB_ERROR_NOT_FOUND;
    }
}

// libftdi1's asynchronous transfers are not emulated: the device library
// makes none, and a transfer cannot even be had.
libusb_transfer *libusb_alloc_transfer(int)
{
    return nullptr;
}

void libusb_free_transfer(libusb_transfer *) {}

// With no transfer to be had, the calls that would drive one report that nothing is supported or
// found.
int libusb_submit_transfer(libusb_transfer *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_cancel_transfer(libusb_transfer *)
{
    return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_handle_events_timeout(libusb_context *, timeval *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_handle_events_timeout_completed(libusb_context *, timeval *, int *)
{
    return LIBUSB_ERROR_NOT_SUPPORTED;
}

} // extern "C"
