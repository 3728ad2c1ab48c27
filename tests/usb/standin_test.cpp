// The emulated converter through the libusb calls libftdi1 makes: the bus,
// the descriptors, the kernel driver, the vendor requests, the two bulk
// endpoints, and a converter pulled out.
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libusb.h>

#include "chip.h"
#include "emulated_bus.h"
#include "pseudo_terminal.h"

namespace {

using namespace std::chrono;
using usbtest::EmulatedBus;
using usbtest::Only;

// Each transfer waits at most five seconds, so an emulated converter that never answers fails the
// test instead of hanging it.
constexpr unsigned kTransferTimeoutMs = 5000;
// Request types for vendor requests to the device as a whole: kVendorOut sends from host to
// device, and kVendorIn, which differs only in the direction bit, reads a reply back.
constexpr uint8_t kVendorOut =
    LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
constexpr uint8_t kVendorIn =
    LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_IN;
// The request code the latency tests send; the VendorRequest table shows the chip recording it as
// "latency N".
constexpr uint8_t kSetLatencyTimer = 0x09;

// Gives each test its own libusb context over the emulated bus_, on which a test plugs converters
// before it lists them.
class Bus : public testing::Test {
protected:
    // ASSERT stops the test here if init fails, before any later call is made with a null context.
    void SetUp() override { ASSERT_EQ(libusb_init(&context_), LIBUSB_SUCCESS); }
    void TearDown() override { libusb_exit(context_); }

    // The devices on the bus now, each with a reference of its own.
    std::vector<libusb_device *> Devices()
    {
        // Holds libusb's list only inside this call; the references taken below keep each device
        // alive after the list is freed.
        libusb_device **list = nullptr;
        // A negative count is a libusb error, and the loop then adds no devices.
        const ssize_t count = libusb_get_device_list(context_, &list);
        std::vector<libusb_device *> devices;
        for (ssize_t i = 0; i < count; ++i)
            devices.push_back(libusb_ref_device(list[i]));
        // The second argument makes libusb drop the list's own references, so each device is left
        // with just the one taken above, which the caller must hand to Release.
        libusb_free_device_list(list, 1);
        return devices;
    }

    // Drops the references Devices took, one for each device.
    static void Release(const std::vector<libusb_device *> &devices)
    {
        for (libusb_device *device : devices)
            libusb_unref_device(device);
    }

    static std::string String(libusb_device_handle *handle, uint8_t index)
    {
        // Room for 127 characters and a terminator; a negative length is a libusb error and gives
        // "(error)", so a failed read shows as a readable mismatch.
        unsigned char text[128];
        const int length = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
        return length < 0 ? "(error)" : std::string(reinterpret_cast<char *>(text), length);
    }

    EmulatedBus bus_;
    libusb_context *context_ = nullptr;
};

// The strings are indexed by i, so the test expects the devices to be listed in the order they
// were plugged.
TEST_F(Bus, ListsEachConverterAsAnFt232rWithItsSerialAndDescription)
{
    bus_.Plug("FTAAAA01", "USB <-> Serial");
    bus_.Plug("FTBBBB02", "TQ-735 converter");
    const auto devices = Devices();
    ASSERT_EQ(devices.size(), 2u);

    const std::vector<std::pair<std::string, std::string>> strings{
        {"FTAAAA01", "USB <-> Serial"}, {"FTBBBB02", "TQ-735 converter"}};
    for (size_t i = 0; i < devices.size(); ++i) {
        libusb_device_descriptor descriptor{};
        ASSERT_EQ(libusb_get_device_descriptor(devices[i], &descriptor), LIBUSB_SUCCESS);
        EXPECT_EQ(descriptor.idVendor, 0x0403);
        EXPECT_EQ(descriptor.idProduct, 0x6001);
        EXPECT_EQ(descriptor.bcdDevice, 0x0600);

        libusb_config_descriptor *configuration = nullptr;
        ASSERT_EQ(libusb_get_config_descriptor(devices[i], 0, &configuration), LIBUSB_SUCCESS);
        // The only interface of configuration 0, in its first alternate setting.
        const libusb_interface_descriptor &setting = configuration->interface[0].altsetting[0];
        ASSERT_EQ(setting.bNumEndpoints, 2);
        // By the USB address convention, 0x81 is endpoint 1 in the IN direction and 0x02 is
        // endpoint 2 OUT.
        EXPECT_EQ(setting.endpoint[0].bEndpointAddress, 0x81);
        EXPECT_EQ(setting.endpoint[0].wMaxPacketSize, 64);
        EXPECT_EQ(setting.endpoint[1].bEndpointAddress, 0x02);
        // Freed here because libusb allocated it in the call above.
        libusb_free_config_descriptor(configuration);

        libusb_device_handle *handle = nullptr;
        ASSERT_EQ(libusb_open(devices[i], &handle), LIBUSB_SUCCESS);
        EXPECT_EQ(String(handle, descriptor.iSerialNumber), strings[i].first);
        EXPECT_EQ(String(handle, descriptor.iProduct), strings[i].second);
        EXPECT_EQ(String(handle, descriptor.iManufacturer), "FTDI");
        libusb_close(handle);
    }
    // Two converters on one bus must not share an address.
    EXPECT_NE(libusb_get_device_address(devices[0]), libusb_get_device_address(devices[1]));
    Release(devices);
}

// No converter is plugged, and the variable is removed from the environment before the bus is
// listed.
TEST_F(Bus, WithoutASetupHoldsNoConverter)
{
    unsetenv(ft232r::kSetupVariable);
    EXPECT_TRUE(Devices().empty());
}

// A converter whose kernel driver libusb takes and gives back on its own.
class OpenConverter : public Bus {
protected:
    // Plugs one converter whose serial side is line_'s slave, keeps its single device reference in
    // device_ and opens handle_; the interface is left unclaimed, so each test chooses how its
    // kernel driver is taken.
    void SetUp() override
    {
        Bus::SetUp();
        bus_.Plug(kSerial, "USB <-> Serial", line_.SlavePath());
        const auto devices = Devices();
        ASSERT_EQ(devices.size(), 1u);
        // device_ holds the reference Devices took; TearDown gives it back.
        device_ = devices[0];
        ASSERT_EQ(libusb_open(device_, &handle_), LIBUSB_SUCCESS);
    }
    void TearDown() override
    {
        // A test that closes the handle itself sets handle_ to null, so it is not closed twice.
        if (handle_)
            libusb_close(handle_);
        libusb_unref_device(device_);
        // The handle and the device reference are dropped first, then the context that owns them
        // is ended.
        Bus::TearDown();
    }

    void Claim()
    {
        // Auto-detach is turned on before the claim, so the claim detaches the kernel driver and a
        // release reattaches it.
        ASSERT_EQ(libusb_set_auto_detach_kernel_driver(handle_, 1), LIBUSB_SUCCESS);
        ASSERT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_SUCCESS);
    }

    // A host-to-device vendor request with no data stage; it returns 0 on success or a negative
    // libusb error code. index defaults to 1.
    int Vendor(uint8_t request, uint16_t value, uint16_t index = 1)
    {
        return libusb_control_transfer(handle_, kVendorOut, request, value, index, nullptr, 0,
                                       kTransferTimeoutMs);
    }

    // One bulk IN transfer as libftdi1 asks for it.
    std::vector<uint8_t> BulkIn()
    {
        // 4096 bytes is room for 64 packets of 64 bytes in one transfer.
        std::vector<uint8_t> packets(4096);
        int got = -1;
        EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, packets.data(),
                                       static_cast<int>(packets.size()), &got, kTransferTimeoutMs),
                  LIBUSB_SUCCESS);
        // If libusb leaves got at -1, clamping to zero gives an empty result instead of a huge
        // size.
        packets.resize(static_cast<size_t>(std::max(got, 0)));
        return packets;
    }

    // What the chip behind kSerial has recorded so far, in order.
    std::vector<std::string> Events() const { return bus_.Events(kSerial); }

    static constexpr const char *kSerial = "FTCCCC03";
    // The converter's serial line: its slave path goes to Plug, and Send and Receive act as the
    // other end of the wire.
    PseudoTerminal line_;
    libusb_device *device_ = nullptr;
    libusb_device_handle *handle_ = nullptr;
};

// Without auto-detach, the claim is busy until the driver is detached; a second detach finds no
// driver, and a second release finds no claim.
TEST_F(OpenConverter, ItsKernelDriverHoldsItUntilDetached)
{
    EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_detach_kernel_driver(handle_, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_detach_kernel_driver(handle_, 0), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_release_interface(handle_, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_release_interface(handle_, 0), LIBUSB_ERROR_NOT_FOUND);
    // Compared after Only narrows the events to the four kinds named; without auto-detach the
    // release gives nothing back.
    EXPECT_EQ(Only(Events(), {"detach-kernel-driver", "attach-kernel-driver", "claim", "release"}),
              (std::vector<std::string>{"detach-kernel-driver", "claim", "release"}))
        << "a driver detached by hand stays detached";
}

// First Claim detaches, release attaches, second Claim detaches again, and closing without a
// release records no attach, giving detach, attach, detach.
TEST_F(OpenConverter, AutoDetachGivesTheDriverBackOnReleaseButNotOnABareClose)
{
    Claim();
    ASSERT_EQ(libusb_release_interface(handle_, 0), LIBUSB_SUCCESS);
    Claim();
    libusb_close(handle_);
    // Cleared so TearDown does not close the handle again.
    handle_ = nullptr;
    EXPECT_EQ(Only(Events(), {"detach-kernel-driver", "attach-kernel-driver"}),
              (std::vector<std::string>{"detach-kernel-driver", "attach-kernel-driver",
                                        "detach-kernel-driver"}));
}

// Opening a second handle succeeds, but while the first handle holds the interface, the second can
// neither claim it nor do a bulk transfer.
TEST_F(OpenConverter, ASecondHandleCannotClaimItWhileTheFirstHolds)
{
    Claim();
    libusb_device_handle *second = nullptr;
    ASSERT_EQ(libusb_open(device_, &second), LIBUSB_SUCCESS);
    libusb_set_auto_detach_kernel_driver(second, 1);
    EXPECT_EQ(libusb_claim_interface(second, 0), LIBUSB_ERROR_BUSY);
    uint8_t byte = 0x55;
    int sent = -1;
    EXPECT_EQ(libusb_bulk_transfer(second, 0x02, &byte, 1, &sent, kTransferTimeoutMs),
              LIBUSB_ERROR_BUSY);
    libusb_close(second);
}

// One vendor request and the event the chip is expected to record for it; name becomes the test's
// parameter name.
struct RequestCase {
    const char *name;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    const char *event; // as the chip understood it
};

class VendorRequest : public OpenConverter, public testing::WithParamInterface<RequestCase> {};

TEST_P(VendorRequest, IsRecordedAsTheChipReadsIt)
{
    Claim();
    const RequestCase &request = GetParam();
    const int result = Vendor(request.request, request.value, request.index);
    const std::string event = request.event;
    // rfind(prefix, 0) == 0 is a prefix test: "refused-request 09 value 0" and "unknown-request
    // 02" expect a stall (LIBUSB_ERROR_PIPE), while "latency 2" expects 0.
    EXPECT_EQ(result, event.rfind("unknown", 0) == 0 || event.rfind("refused", 0) == 0
                          ? LIBUSB_ERROR_PIPE
                          : 0);
    // Only the last event is checked, so the claim's earlier events do not matter.
    EXPECT_EQ(Events().back(), event);
}

// The divisors are the ones libftdi1 sends for an FT232R at these rates.
INSTANTIATE_TEST_SUITE_P(
    Requests, VendorRequest,
    testing::Values(RequestCase{"reset", 0x00, 0, 1, "reset"},
                    RequestCase{"purge_receive", 0x00, 2, 1, "purge rx"},
                    RequestCase{"purge_transmit", 0x00, 1, 1, "purge tx"},
                    RequestCase{"reset_of_no_kind", 0x00, 3, 1, "refused-request reset value 3"},
                    RequestCase{"baud_38400", 0x03, 0xC04E, 0, "baud 38400"},
                    RequestCase{"baud_9600", 0x03, 0x4138, 0, "baud 9600"},
                    RequestCase{"baud_115200", 0x03, 0x001A, 0, "baud 115385"},
                    RequestCase{"baud_eighth_in_index", 0x03, 0x0004, 1, "baud 685714"},
                    RequestCase{"baud_3M", 0x03, 0x0000, 0, "baud 3000000"},
                    RequestCase{"baud_2M", 0x03, 0x0001, 0, "baud 2000000"},
                    RequestCase{"line_8N1", 0x04, 0x0008, 1, "line 8N1"},
                    RequestCase{"line_7E2", 0x04, 0x1207, 1, "line 7E2"},
                    RequestCase{"line_8O1_5_break", 0x04, 0x4908, 1, "line 8O1.5 break"},
                    RequestCase{"line_bad_parity", 0x04, 0x0508, 1,
                                "refused-request 04 value 1288"},
                    RequestCase{"latency_2", 0x09, 2, 1, "latency 2"},
                    RequestCase{"latency_0", 0x09, 0, 1, "refused-request 09 value 0"},
                    RequestCase{"flow_control", 0x02, 0, 1, "unknown-request 02"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OpenConverter, GivesItsModemStatus)
{
    Claim();
    uint8_t status[2] = {0, 0};
    // The IN request returns the number of bytes read, so 2 means both status bytes came back.
    ASSERT_EQ(
        libusb_control_transfer(handle_, kVendorIn, 0x05, 0, 1, status, 2, kTransferTimeoutMs), 2);
    EXPECT_EQ(Events().back(), "modem-status");
    // The next bulk IN packet must start with the same two bytes the control request returned.
    const std::vector<uint8_t> packet = BulkIn();
    ASSERT_GE(packet.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(status, status + 2),
              std::vector<uint8_t>(packet.begin(), packet.begin() + 2))
        << "the status bytes that head every packet";
}

TEST_F(OpenConverter, PassesBulkOutBytesToTheLine)
{
    Claim();
    // The length is given because the frame holds a zero byte; built from a bare C string it would
    // stop at "\xC0\x03".
    const std::string frame("\xC0\x03\x00\xEB", 4);
    int sent = -1;
    ASSERT_EQ(
        libusb_bulk_transfer(handle_, 0x02,
                             reinterpret_cast<unsigned char *>(const_cast<char *>(frame.data())),
                             static_cast<int>(frame.size()), &sent, kTransferTimeoutMs),
        LIBUSB_SUCCESS);
    EXPECT_EQ(sent, 4);
    // Reads up to 16 bytes from the line, waiting at most a second.
    EXPECT_EQ(line_.Receive(16, milliseconds(1000)), frame);
    // The chip records each written byte as two lowercase hex digits.
    EXPECT_EQ(Events().back(), "write c0 03 00 eb");
}

// With a 20 ms latency timer and nothing to send, each of three polls must return only the two
// status bytes, and only after 19 ms or more, one millisecond less than the setting.
TEST_F(OpenConverter, WithNothingToSendGivesTheStatusBytesAfterOneLatencyPeriod)
{
    Claim();
    ASSERT_EQ(Vendor(kSetLatencyTimer, 20), 0);
    BulkIn(); // the timer runs from the last packet
    for (int poll = 0; poll < 3; ++poll) {
        const auto start = steady_clock::now();
        const std::vector<uint8_t> packet = BulkIn();
        const auto took = steady_clock::now() - start;
        EXPECT_EQ(packet.size(), 2u) << "poll " << poll;
        EXPECT_GE(took, milliseconds(19)) << "poll " << poll;
    }
}

// Five bytes fill less than a packet, so with a 30 ms timer they must not come back earlier than
// 29 ms after the last packet; the loop gives up two seconds after that packet.
TEST_F(OpenConverter, HoldsAShortReplyUntilTheLatencyTimerRunsOut)
{
    Claim();
    ASSERT_EQ(Vendor(kSetLatencyTimer, 30), 0);
    BulkIn();
    const auto last_packet = steady_clock::now();
    line_.Send("hello");
    std::string data;
    while (data.size() < 5 && steady_clock::now() - last_packet < seconds(2)) {
        const std::vector<uint8_t> packet = BulkIn();
        ASSERT_GE(packet.size(), 2u);
        // Each reply here is shorter than one 64-byte packet, so only its first two bytes are
        // status.
        data.append(packet.begin() + 2, packet.end());
    }
    EXPECT_EQ(data, "hello");
    EXPECT_GE(steady_clock::now() - last_packet, milliseconds(29));
}

// Whatever the timing, every 64 bytes of a transfer start with the status,
// only a transfer's last packet is short, and the data comes through whole.
TEST_F(OpenConverter, SendsMoreThanAPacketIn64BytePacketsEachHeadedByTheStatus)
{
    // With a 16 ms timer, the 150 bytes of this test are held only briefly before they are sent.
    Claim();
    ASSERT_EQ(Vendor(kSetLatencyTimer, 16), 0);
    std::string sent;
    for (int i = 0; i < 150; ++i)
        sent += static_cast<char>('!' + i % 90);
    line_.Send(sent);

    std::string data;
    size_t full_packets = 0;
    // At most 50 transfers, so data that never arrives ends the loop and fails the comparison
    // below.
    for (int transfer = 0; transfer < 50 && data.size() < sent.size(); ++transfer) {
        const std::vector<uint8_t> packets = BulkIn();
        // Splits each transfer at 64-byte boundaries; only the last piece may be shorter.
        for (size_t at = 0; at < packets.size(); at += 64) {
            const size_t length = std::min<size_t>(64, packets.size() - at);
            ASSERT_GE(length, 2u);
            // Every packet must start with this same pair of status bytes.
            EXPECT_EQ(packets[at], 0x31);
            EXPECT_EQ(packets[at + 1], 0x60);
            if (length == 64)
                ++full_packets;
            else
                EXPECT_EQ(at + length, packets.size()) << "a short packet ends the transfer";
            // Skips the two status bytes; the casts to long are for the iterator arithmetic.
            data.append(packets.begin() + static_cast<long>(at + 2),
                        packets.begin() + static_cast<long>(at + length));
        }
    }
    EXPECT_EQ(data, sent);
    EXPECT_GE(full_packets, 2u);
}

// "stale" must survive a transmit purge (value 1) and be dropped by a receive purge (value 2), so
// only "fresh" comes back.
TEST_F(OpenConverter, DropsWhatTheLineSentOnAReceivePurgeOnly)
{
    Claim();
    line_.Send("stale");
    // Gives "stale" time to reach the chip before the purges.
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_EQ(Vendor(0x00, 1), 0); // the transmit side: nothing waits there
    ASSERT_EQ(Vendor(0x00, 2), 0);
    line_.Send("fresh");
    std::string data;
    for (int transfer = 0; transfer < 50 && data.size() < 5; ++transfer) {
        const std::vector<uint8_t> packet = BulkIn();
        data.append(packet.begin() + 2, packet.end());
    }
    EXPECT_EQ(data, "fresh");
}

// libusb's answer once a device is gone; its descriptors stay readable, as
// libusb keeps them in memory.
TEST_F(OpenConverter, PulledOutFailsEveryCallThroughTheHandleAndLeavesTheBus)
{
    // After Unplug, every call through the old handle and any new open return
    // LIBUSB_ERROR_NO_DEVICE, and the bus lists nothing.
    Claim();
    bus_.Unplug(kSerial);
    uint8_t bytes[64] = {};
    int count = -1;
    EXPECT_EQ(libusb_bulk_transfer(handle_, 0x81, bytes, 64, &count, kTransferTimeoutMs),
              LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_bulk_transfer(handle_, 0x02, bytes, 1, &count, kTransferTimeoutMs),
              LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(Vendor(0x00, 2), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_get_string_descriptor_ascii(handle_, 3, bytes, 64), LIBUSB_ERROR_NO_DEVICE);
    int configuration = 0;
    EXPECT_EQ(libusb_get_configuration(handle_, &configuration), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_set_configuration(handle_, 1), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_set_auto_detach_kernel_driver(handle_, 1), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_detach_kernel_driver(handle_, 0), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_claim_interface(handle_, 0), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_release_interface(handle_, 0), LIBUSB_ERROR_NO_DEVICE);
    libusb_device_handle *again = nullptr;
    EXPECT_EQ(libusb_open(device_, &again), LIBUSB_ERROR_NO_DEVICE);
    libusb_device_descriptor descriptor{};
    EXPECT_EQ(libusb_get_device_descriptor(device_, &descriptor), LIBUSB_SUCCESS);
    EXPECT_TRUE(Devices().empty());
}

// The replugged converter gets a new address; the old handle stays dead, and a fresh handle's
// claim succeeds through auto-detach.
TEST_F(OpenConverter, ReplugIsANewDeviceAndTheOldHandleStaysDead)
{
    Claim();
    bus_.Unplug(kSerial);
    bus_.Replug(kSerial, line_.SlavePath());
    EXPECT_EQ(Vendor(0x00, 2), LIBUSB_ERROR_NO_DEVICE);

    const auto devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_NE(libusb_get_device_address(devices[0]), libusb_get_device_address(device_));
    libusb_device_handle *fresh = nullptr;
    ASSERT_EQ(libusb_open(devices[0], &fresh), LIBUSB_SUCCESS);
    libusb_set_auto_detach_kernel_driver(fresh, 1);
    EXPECT_EQ(libusb_claim_interface(fresh, 0), LIBUSB_SUCCESS) << "with its kernel driver, anew";
    EXPECT_EQ(libusb_release_interface(fresh, 0), LIBUSB_SUCCESS);
    libusb_close(fresh);
    Release(devices);
}

} // namespace
