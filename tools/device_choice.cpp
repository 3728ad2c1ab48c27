/*
 * Reads and sets the two environment settings that decide which devices libftd2xx tries, and lists
 * the FTDI converters on the USB bus through libftdi. NamedPorts and UsbConverterTried split the
 * settings the same way ChoosePortsOnly and ChooseUsbOnly write them, so a choice made here is
 * what the next discovery reads. The Choose functions overwrite the process environment.
 */
#include "device_choice.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <ftdi.h>

namespace tq735 {

namespace {

std::string Setting(const char *name)
{
    // An unset setting and an empty one both come back as an empty string.
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string ReadString(const char *text, size_t size)
{
    // strnlen stops at the buffer's end, so a string that fills the buffer without a terminator is
    // still bounded.
    return std::string(text, ::strnlen(text, size));
}

} // namespace

std::vector<UsbConverter> UsbConverters()
{
    std::vector<UsbConverter> converters;
    const std::unique_ptr<ftdi_context, decltype(&ftdi_free)> context(ftdi_new(), &ftdi_free);
    if (!context)
        return converters;
    ftdi_device_list *list = nullptr;
    // Vendor and product 0: FTDI's vendor id with its default product ids,
    // as libftd2xx searches.
    if (ftdi_usb_find_all(context.get(), &list, 0, 0) > 0) {
        for (ftdi_device_list *entry = list; entry != nullptr; entry = entry->next) {
            // Zeroed buffers leave empty strings when libftdi writes nothing into them.
            char description[128] = {};
            char serial[128] = {};
            ftdi_usb_get_strings(context.get(), entry->dev, nullptr, 0, description,
                                 sizeof description, serial, sizeof serial);
            converters.push_back({ReadString(serial, sizeof serial),
                                  ReadString(description, sizeof description)});
        }
    }
    ftdi_list_free(&list);
    return converters;
}

std::vector<std::string> NamedPorts()
{
    std::vector<std::string> paths;
    const std::string list = Setting("D2XX_PORTS");
    size_t start = 0;
    // Empty pieces are skipped: "a::b:" gives "a" and "b", and an empty setting gives no paths.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

bool UsbTried()
{
    return Setting("D2XX_USB") != "off";
}

bool UsbConverterTried(const std::string &serial)
{
    const std::string choice = Setting("D2XX_USB");
    if (choice.empty())
        return true;
    size_t start = 0;
    while (start <= choice.size()) {
        size_t end = choice.find(',', start);
        if (end == std::string::npos)
            end = choice.size();
        // Each comma-separated piece must equal the serial exactly: with "A1,B2", serial B2
        // matches the second piece and B matches none.
        if (end > start && choice.compare(start, end - start, serial) == 0)
            return true;
        start = end + 1;
    }
    return false; // "off" too, which is no serial number
}

void ChoosePortsOnly(const std::vector<std::string> &paths)
{
    std::string list;
    for (const std::string &path : paths)
        list += (list.empty() ? "" : ":") + path;
    ::setenv("D2XX_USB", "off", 1);
    ::setenv("D2XX_PORTS", list.c_str(), 1);
}

// An empty D2XX_PORTS names no ports; an empty serial would make D2XX_USB empty, which
// UsbConverterTried reads as every converter.
void ChooseUsbOnly(const std::string &serial)
{
    ::setenv("D2XX_USB", serial.c_str(), 1);
    ::setenv("D2XX_PORTS", "", 1);
}

} // namespace tq735
