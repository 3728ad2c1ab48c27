#include "commands.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "board_access.h"
#include "client_output.h"
#include "port_choice.h"
#include "device_listing.h"
#include "formatting.h"
#include "stop_signals.h"
#include "watch.h"

namespace tq735 {

namespace {

#ifdef _WIN32
constexpr const char *kPortsHint = "to try COM ports, use --port COMn or set ";
// FTDI's driver reads no port list; what to do instead of --port.
constexpr const char *kVendorDriverChoice =
    "--port: FTDI's own FTD2XX.DLL is in use, and its driver chooses the converters by USB: "
    "the board is looked for on each FTDI converter attached. To name a COM port or a network "
    "port instead, put the FTD2XX.DLL over COM ports of this system's Windows build "
    "(bin\\com-ports\\FTD2XX.dll) beside tq735.exe and name the port with --port or "
    "D2XX_PORTS";
constexpr const char *kPortForm = "--port: a port is a COM port name such as COM7, "
                                  "rfc2217://HOST:PORT or tcp://HOST:PORT";
// A port list set for ours would otherwise go unnoticed under FTDI's driver.
constexpr const char *kPortsUnreadByVendorDriver =
    "D2XX_PORTS is read by the FTD2XX.DLL over COM ports of this system's Windows build, not by "
    "FTDI's driver";
#else
constexpr const char *kPortsHint = "to try serial ports or a tq735-sim pty as well, use "
                                   "--port PATH or set ";
constexpr const char *kVendorDriverChoice = "";
constexpr const char *kPortForm = "--port: a port is a path without a colon, rfc2217://HOST:PORT "
                                  "or tcp://HOST:PORT";
constexpr const char *kPortsUnreadByVendorDriver = "";
#endif

// Each named port that was tried, with why it gave no board.
int NotOpened(std::ostream &err, const Result<void> &opened)
{
    const std::string found = "no TQ-735 board found";
    // The vendor's driver counts its USB converters and nothing else.
    if (VendorDriver()) {
        std::string message = found + " among the USB converters";
        if (!opened.Reason().empty())
            message += ": " + opened.Reason();
        if (std::getenv("D2XX_PORTS"))
            message += std::string("\ntq735: ") + kPortsUnreadByVendorDriver;
        return Failed(err, message);
    }
    const std::vector<std::string> ports = NamedPorts();
    std::string where = UsbTried() ? " among the USB converters" : "";
    if (!ports.empty())
        where += std::string(where.empty() ? " on" : " and") + " the ports named";
    std::string message = found + where;
    if (!opened.Reason().empty())
        message += ": " + opened.Reason();
    for (const std::string &path : ports)
        message += "\ntq735:   " + PrintableText(path) + ": " + PortProblem(path);
    if (ports.empty())
        message += std::string("\ntq735: ") + kPortsHint + kPortsSettingForm;
    return Failed(err, message);
}

// Whether a TQ-735 answers on the device when discovery tries it alone,
// and if not, why a port gave none.
void TryAlone(ListedDevice &device)
{
    if (device.kind == ListedDevice::Kind::kUsb)
        ChooseUsbOnly(device.serial);
    else
        ChoosePortsOnly({device.path});
    OpenBoard board;
    std::string info;
    if (board.Opened() && board.ReadInfo(info))
        device.info = info;
    else if (device.kind == ListedDevice::Kind::kPort)
        device.problem = PortProblem(device.path);
}

// Every device discovery would try, each tried alone.
int List(bool json, std::ostream &out, std::ostream &err)
{
    // Taken from the settings before trying each device alone changes them.
    std::vector<ListedDevice> devices;
    if (UsbTried()) {
        for (const UsbConverter &usb : UsbConverters()) {
            // A converter without a serial number cannot be chosen alone.
            if (!usb.serial.empty())
                devices.push_back(
                    {ListedDevice::Kind::kUsb, usb.serial, usb.description, {}, {}, {}, usb.index});
        }
    }
    const std::vector<std::string> ports = NamedPorts();
    for (const std::string &path : ports)
        devices.push_back({ListedDevice::Kind::kPort, {}, {}, path});
    for (ListedDevice &device : devices)
        TryAlone(device);
    // Lets go of what the vendor's driver held open for the last choice.
    ChooseFromSettings();
    const int listed =
        Exited(err, Printed(out, json ? JsonLine(ListingJson(devices)) : ListingText(devices)));
    // With no USB part and no port named (ours on Windows), how to name one.
    if (!UsbTried() && ports.empty())
        err << "tq735: " << kPortsHint << kPortsSettingForm << '\n';
    return listed;
}

int Info(OpenBoard &board, bool json, std::ostream &out, std::ostream &err)
{
    std::string info;
    if (const Result<void> read = board.ReadInfo(info); !read)
        return Exited(err, read);
    return Exited(err, Printed(out, json ? JsonLine(InfoJson(info)) : InfoText(info)));
}

int Read(OpenBoard &board, bool json, Charset charset, std::ostream &out, std::ostream &err)
{
    BoardState state;
    if (const Result<void> read = board.ReadState(state); !read)
        return Exited(err, read);
    return Exited(err, Printed(out, json ? JsonLine(StateJson(state)) : StateText(state, charset)));
}

int Run(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals *stop,
        std::ostream &out, std::ostream &err)
{
    switch (invocation.command) {
    case Command::kInfo:
        return Info(board, invocation.json, out, err);
    case Command::kRead:
        return Read(board, invocation.json, charset, out, err);
    case Command::kSetOutputs:
        return Exited(err, board.SetOutputs(invocation.outputs));
    case Command::kSetFan:
        return Exited(err, board.SetFan(invocation.thresholds));
    case Command::kSetAlarm:
        return Exited(err, board.SetAlarm(invocation.thresholds));
    case Command::kWatch:
        return Watch(board, invocation, charset, *stop, out, err);
    case Command::kList:
        break; // needs no open board
    }
    return kExitFailure;
}

} // namespace

int Execute(const Invocation &invocation, Charset charset, std::ostream &out, std::ostream &err)
{
    // Watching runs until it is told to stop; a stop that comes while the
    // board is being opened is kept for the first wait.
    std::optional<StopSignals> stop;
    if (invocation.command == Command::kWatch)
        stop.emplace();
    if (!invocation.ports.empty() && VendorDriver())
        return Failed(err, kVendorDriverChoice);
    if (!invocation.ports.empty() && !ChoosePortsOnly(invocation.ports))
        return Failed(err, kPortForm);
    if (invocation.command == Command::kList)
        return List(invocation.json, out, err);

    OpenBoard board;
    if (!board.Opened())
        return NotOpened(err, board.Opened());
    return Run(board, invocation, charset, stop ? &*stop : nullptr, out, err);
}

} // namespace tq735
