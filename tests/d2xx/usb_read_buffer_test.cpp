// The USB back end reads one byte per FT_Read through ftdi_read_data();
// libftdi1 keeps what one USB transfer brought in a buffer of its own.
// Here libusb's bulk transfer is replaced by a converter that counts its
// transfers, to show that bytes already buffered cost no transfer.
#include <ftdi.h>
#include <libusb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int Transfers = 0;
// One USB packet as the chip sends it: two modem status bytes, then data.
std::vector<unsigned char> Packet;

} // namespace

extern "C" int libusb_bulk_transfer(libusb_device_handle *, unsigned char, unsigned char *data,
                                    int length, int *transferred, unsigned int)
{
    ++Transfers;
    const int count = std::min<int>(length, static_cast<int>(Packet.size()));
    std::memcpy(data, Packet.data(), static_cast<size_t>(count));
    *transferred = count;
    Packet = {0x01, 0x60}; // the next packet: status only, no data
    return 0;
}

namespace {

TEST(UsbReadBuffer, OneByteReadsOfBufferedBytesMakeNoTransfer)
{
    ftdi_context *ftdi = ftdi_new();
    if (!ftdi)
        GTEST_SKIP() << "libusb cannot start here";
    // What an open of a full-speed chip would have set.
    alignas(8) static unsigned char device_handle[64];
    ftdi->usb_dev = reinterpret_cast<libusb_device_handle *>(device_handle);
    ftdi->max_packet_size = 64;

    const std::vector<unsigned char> reply = {0xC0, 0x0C, 0x06, 0x00, 0x19,
                                              0x1A, 0x1B, 0x1C, 0x00, 0x5A};
    Packet = {0x01, 0x60};
    Packet.insert(Packet.end(), reply.begin(), reply.end());
    Transfers = 0;

    std::vector<unsigned char> served;
    for (size_t i = 0; i < reply.size(); ++i) {
        unsigned char byte = 0;
        ASSERT_EQ(ftdi_read_data(ftdi, &byte, 1), 1) << "byte " << i;
        served.push_back(byte);
    }
    EXPECT_EQ(served, reply);
    EXPECT_EQ(Transfers, 1) << "the first byte's transfer brought all ten";

    unsigned char byte = 0;
    EXPECT_EQ(ftdi_read_data(ftdi, &byte, 1), 0) << "the buffer is empty: a transfer, no data";
    EXPECT_EQ(Transfers, 2);

    ftdi->usb_dev = nullptr; // nothing to close
    ftdi_free(ftdi);
}

} // namespace
