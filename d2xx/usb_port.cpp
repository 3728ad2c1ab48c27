#include "usb_port.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ftdi.h>
#include <libusb.h>

namespace d2xx {

namespace {

using FtdiContext = std::unique_ptr<ftdi_context, decltype(&ftdi_free)>;

// libusb starts its watch of the bus, a udev monitor with a thread of its
// own, with the first context of a process and stops it with the last. A
// context held from the first look at the bus until the library unloads
// keeps each listing and open from starting and stopping it again.
class BusWatch {
public:
    BusWatch()
    {
        if (libusb_init(&context_) != 0)
            context_ = nullptr;
    }
    ~BusWatch()
    {
        if (context_)
            libusb_exit(context_);
    }
    BusWatch(const BusWatch &) = delete;
    BusWatch &operator=(const BusWatch &) = delete;

private:
    libusb_context *context_ = nullptr;
};

FtdiContext NewContext()
{
    static const BusWatch watch;
    return FtdiContext(ftdi_new(), &ftdi_free); // null when libusb cannot start
}

// The converters found on the bus, held for as long as the list lives.
class ConverterList {
public:
    explicit ConverterList(ftdi_context &context)
    {
        // Vendor and product 0 select FTDI's vendor id with its default product ids.
        const int found = ftdi_usb_find_all(&context, &head_, 0, 0);
        count_ = found > 0 ? static_cast<size_t>(found) : 0;
    }
    ~ConverterList() { ftdi_list_free(&head_); }
    ConverterList(const ConverterList &) = delete;
    ConverterList &operator=(const ConverterList &) = delete;

    size_t Count() const { return count_; }

    libusb_device *At(size_t index) const
    {
        ftdi_device_list *entry = head_;
        for (size_t i = 0; entry && i < index; ++i)
            entry = entry->next;
        return entry ? entry->dev : nullptr;
    }

private:
    ftdi_device_list *head_ = nullptr;
    size_t count_ = 0;
};

ftdi_bits_type BitsFor(unsigned data_bits)
{
    return data_bits == 7 ? BITS_7 : BITS_8;
}

ftdi_stopbits_type StopBitsFor(unsigned stop_bits)
{
    return stop_bits == 2 ? STOP_BIT_2 : STOP_BIT_1;
}

ftdi_parity_type ParityFor(Parity parity)
{
    switch (parity) {
    case Parity::kOdd:
        return ODD;
    case Parity::kEven:
        return EVEN;
    case Parity::kMark:
        return MARK;
    case Parity::kSpace:
        return SPACE;
    case Parity::kNone:
        break;
    }
    return NONE;
}

// libusb's time-out for one transfer: 0 waits without end, so a deadline
// that is due still gets the shortest wait.
unsigned TransferTimeout(const Deadline &deadline)
{
    const auto left = deadline.RemainingMs();
    if (!left)
        return 0;
    return static_cast<unsigned>(std::clamp<uint64_t>(*left, 1, UINT_MAX));
}

class UsbPort final : public Port {
public:
    explicit UsbPort(FtdiContext context)
        : context_(std::move(context))
    {
    }
    ~UsbPort() override { ftdi_usb_close(context_.get()); }

    Transfer Read(uint8_t *buffer, size_t size, const Deadline &deadline) override;
    Transfer Write(const uint8_t *buffer, size_t size, const Deadline &deadline) override;
    FT_STATUS SetBaudRate(uint32_t baud) override;
    FT_STATUS SetLineFormat(const LineFormat &format) override;
    FT_STATUS Purge(bool receive, bool transmit) override;
    FT_STATUS SetLatencyTimer(uint8_t ms) override;

private:
    FtdiContext context_;
};

// ftdi_read_data() does not wait: it gives what one USB transfer brought,
// which is nothing after one latency period when the line was quiet.
Transfer UsbPort::Read(uint8_t *buffer, size_t size, const Deadline &deadline)
{
    size_t done = 0;
    while (done < size) {
        const int wanted = static_cast<int>(std::min<size_t>(size - done, INT_MAX));
        const int got = ftdi_read_data(context_.get(), buffer + done, wanted);
        if (got < 0)
            return {FT_IO_ERROR, done};
        done += static_cast<size_t>(got);
        if (done < size && deadline.Expired())
            break;
    }
    return {FT_OK, done};
}

// One bulk transfer at a time rather than ftdi_write_data(), which tells
// neither a time-out from a failure nor how much went out before it.
Transfer UsbPort::Write(const uint8_t *buffer, size_t size, const Deadline &deadline)
{
    ftdi_context &ftdi = *context_;
    size_t done = 0;
    while (done < size) {
        const size_t chunk = std::min<size_t>(size - done, ftdi.writebuffer_chunksize);
        int sent = 0;
        // libftdi names the endpoint into the chip in_ep.
        const int result =
            libusb_bulk_transfer(ftdi.usb_dev, static_cast<unsigned char>(ftdi.in_ep),
                                 const_cast<uint8_t *>(buffer + done), static_cast<int>(chunk),
                                 &sent, TransferTimeout(deadline));
        done += static_cast<size_t>(std::max(sent, 0));
        if (result == LIBUSB_ERROR_TIMEOUT)
            break;
        if (result < 0)
            return {FT_IO_ERROR, done};
        if (done < size && deadline.Expired())
            break;
    }
    return {FT_OK, done};
}

FT_STATUS UsbPort::SetBaudRate(uint32_t baud)
{
    if (baud == 0 || baud > INT_MAX)
        return FT_INVALID_BAUD_RATE;
    switch (ftdi_set_baudrate(context_.get(), static_cast<int>(baud))) {
    case 0:
        return FT_OK;
    case -1: // the chip cannot come within 5 % of it
        return FT_INVALID_BAUD_RATE;
    default:
        return FT_IO_ERROR;
    }
}

FT_STATUS UsbPort::SetLineFormat(const LineFormat &format)
{
    const int result =
        ftdi_set_line_property(context_.get(), BitsFor(format.data_bits),
                               StopBitsFor(format.stop_bits), ParityFor(format.parity));
    return result == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS UsbPort::Purge(bool receive, bool transmit)
{
    int result = 0;
    if (receive && transmit)
        result = ftdi_tcioflush(context_.get());
    else if (receive)
        result = ftdi_tciflush(context_.get());
    else if (transmit)
        result = ftdi_tcoflush(context_.get());
    return result == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS UsbPort::SetLatencyTimer(uint8_t ms)
{
    return ftdi_set_latency_timer(context_.get(), ms) == 0 ? FT_OK : FT_IO_ERROR;
}

} // namespace

size_t CountUsbConverters()
{
    const FtdiContext context = NewContext();
    if (!context)
        return 0;
    return ConverterList(*context).Count();
}

std::vector<UsbConverterStrings> ReadUsbConverterStrings()
{
    std::vector<UsbConverterStrings> converters;
    const FtdiContext context = NewContext();
    if (!context)
        return converters;
    const ConverterList list(*context);
    for (size_t index = 0; index < list.Count(); ++index) {
        char description[128] = {};
        char serial[128] = {};
        // A converter whose strings cannot be read is listed without them.
        ftdi_usb_get_strings(context.get(), list.At(index), nullptr, 0, description,
                             sizeof description, serial, sizeof serial);
        converters.push_back(
            {std::string(serial, ::strnlen(serial, sizeof serial)),
             std::string(description, ::strnlen(description, sizeof description))});
    }
    return converters;
}

std::unique_ptr<Port> OpenUsbConverter(size_t index)
{
    FtdiContext context = NewContext();
    if (!context)
        return nullptr;
    // The device library tries each converter in turn: one that is not the
    // board goes back to the kernel's driver, and its tty, when closed.
    context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    {
        const ConverterList converters(*context);
        libusb_device *device = converters.At(index);
        if (!device || ftdi_usb_open_dev(context.get(), device) != 0)
            return nullptr;
    } // the open device holds a reference of its own
    return std::make_unique<UsbPort>(std::move(context));
}

} // namespace d2xx
