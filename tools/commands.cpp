#include "commands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "board_access.h"
#include "port_choice.h"
#include "device_listing.h"
#include "formatting.h"
#include "journal_stream.h"
#include "service_notify.h"
#include "stop_signals.h"
#include "telemetry.h"

namespace tq735 {

namespace {

// The output's reader went away: stop, and say nothing about it.
constexpr int kExitReaderGone = -1;

int Failed(std::ostream &err, const std::string &error)
{
    err << "tq735: " << error << std::endl;
    return kExitFailure;
}

// The system's reason for a write that failed, e.g. "No space left on device".
std::string WriteFailure(int error)
{
    return error != 0 ? std::strerror(error) : "the write failed";
}

// Output that cannot be written is a failure too, e.g. a full disk. A
// reader that has gone away (watch | head) is not: the program ends quietly
// as it would on SIGPIPE, after closing the board.
int Printed(std::ostream &out, std::ostream &err, const std::string &text)
{
    errno = 0;
    out << text << std::flush;
    if (out)
        return kExitOk;
    return errno == EPIPE ? kExitReaderGone
                          : Failed(err, "cannot write the output: " + WriteFailure(errno));
}

int Reported(std::ostream &err, const CallResult &result)
{
    return result.ok ? kExitOk : Failed(err, result.error);
}

#ifdef _WIN32
constexpr const char *kPortsHint = "to try COM ports, use --port COMn or set ";
// FTDI's driver reads no port list; what to do instead of --port.
constexpr const char *kVendorDriverChoice =
    "--port: FTDI's own FTD2XX.DLL is in use, and its driver chooses the converters by USB: "
    "the board is looked for on each FTDI converter attached. To name a COM port instead, put "
    "this system's FTD2XX.DLL over COM ports (bin\\com-ports) beside tq735.exe and name the "
    "port with --port COMn or D2XX_PORTS";
constexpr const char *kPortForm = "--port: a port is a COM port name such as COM7";
#else
constexpr const char *kPortsHint = "to try serial ports or a tq735-sim pty as well, use "
                                   "--port PATH or set ";
constexpr const char *kVendorDriverChoice = "";
constexpr const char *kPortForm = "--port: a port is a path without a colon, rfc2217://HOST:PORT "
                                  "or tcp://HOST:PORT";
#endif

// Each named port that was tried, with why it gave no board.
int NotOpened(std::ostream &err, const CallResult &opened)
{
    const std::string found = "no TQ-735 board found";
    // The vendor's driver counts its USB converters and nothing else.
    if (VendorDriver())
        return Failed(err, found + " among the USB converters" +
                               (opened.error.empty() ? "" : ": " + opened.error));
    const std::vector<std::string> ports = NamedPorts();
    std::string where = UsbTried() ? " among the USB converters" : "";
    if (!ports.empty())
        where += std::string(where.empty() ? " on" : " and") + " the ports named";
    std::string message = found + where;
    if (!opened.error.empty())
        message += ": " + opened.error;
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
    if (board.Opened().ok && board.ReadInfo(info).ok)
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
    for (const std::string &path : NamedPorts())
        devices.push_back({ListedDevice::Kind::kPort, {}, {}, path});
    for (ListedDevice &device : devices)
        TryAlone(device);
    // Lets go of what the vendor's driver held open for the last choice.
    ChooseFromSettings();
    return Printed(out, err, json ? JsonLine(ListingJson(devices)) : ListingText(devices));
}

int Info(OpenBoard &board, bool json, std::ostream &out, std::ostream &err)
{
    std::string info;
    const CallResult result = board.ReadInfo(info);
    if (!result.ok)
        return Reported(err, result);
    return Printed(out, err, json ? JsonLine(InfoJson(info)) : InfoText(info));
}

int Read(OpenBoard &board, bool json, Charset charset, std::ostream &out, std::ostream &err)
{
    BoardState state;
    const CallResult result = board.ReadState(state);
    if (!result.ok)
        return Reported(err, result);
    return Printed(out, err, json ? JsonLine(StateJson(state)) : StateText(state, charset));
}

// The lines of a watch in the chosen form, to the output and to the log.
class WatchRecords {
public:
    WatchRecords(const Invocation &invocation, Charset charset, std::ostream &out,
                 std::ostream &err)
        : format_(invocation.format),
          charset_(charset),
          out_(out),
          err_(err),
          log_path_(invocation.log_path)
    {
        if (!invocation.log_path.empty())
            log_.open(invocation.log_path, std::ios::app);
    }

    // Opens the log, and writes the header where one goes: on the output,
    // and in a log that is still empty.
    int Start(const Invocation &invocation)
    {
        if (!invocation.log_path.empty() && !log_)
            return Failed(err_, "cannot open the log " + invocation.log_path + ": " +
                                    std::strerror(errno));
        const bool log_empty = log_.is_open() && log_.tellp() == 0;
        if (format_ != WatchFormat::kCsv)
            return kExitOk;
        if (log_empty && !ToLog(WatchCsvHeader()))
            return LogFailed();
        return Printed(out_, err_, WatchCsvHeader());
    }

    int Poll(const std::string &now, const Reading &reading)
    {
        switch (format_) {
        case WatchFormat::kCsv:
            return Write(WatchCsv(now, reading));
        case WatchFormat::kJsonl:
            return Write(JsonLine(WatchJson(now, reading)));
        case WatchFormat::kText:
            break;
        }
        return Write(WatchText(now, reading, charset_));
    }

    int Error(const std::string &now, const std::string &error)
    {
        switch (format_) {
        case WatchFormat::kCsv:
            return Write(WatchErrorCsv(now, error));
        case WatchFormat::kJsonl:
            return Write(JsonLine(WatchErrorJson(now, error)));
        case WatchFormat::kText:
            break;
        }
        return Write(WatchErrorText(now, error));
    }

private:
    // Each line is flushed, so that a crash loses nothing already polled.
    bool ToLog(const std::string &line)
    {
        errno = 0;
        log_ << line << std::flush;
        log_errno_ = errno;
        return bool(log_);
    }

    int LogFailed()
    {
        return Failed(err_, "cannot write the log " + log_path_ + ": " + WriteFailure(log_errno_));
    }

    int Write(const std::string &line)
    {
        if (log_.is_open() && !ToLog(line))
            return LogFailed();
        return Printed(out_, err_, line);
    }

    WatchFormat format_;
    Charset charset_;
    std::ostream &out_;
    std::ostream &err_;
    std::string log_path_;
    std::ofstream log_;
    int log_errno_ = 0;
};

struct WatchCounts {
    uint64_t polls = 0;
    uint64_t failures = 0;
    uint64_t reconnects = 0;
};

int Watch(OpenBoard &board, const Invocation &invocation, Charset charset, StopSignals &stop,
          std::ostream &out, std::ostream &err)
{
    using namespace std::chrono;
    WatchRecords records(invocation, charset, out, err);
    if (const int started = records.Start(invocation); started != kExitOk)
        return started;
    WatchTelemetry telemetry(invocation);
    if (const std::string error = telemetry.Start(board, stop); !error.empty())
        return Failed(err, error);

    const auto interval =
        duration_cast<steady_clock::duration>(duration<double>(invocation.interval_s));
    ServiceNotifier service;
    if (const std::string warning = service.Ready(interval); !warning.empty())
        err << "tq735: " << warning << std::endl;
    auto next_poll = steady_clock::now();
    WatchCounts counts;
    bool lost = false;
    while (!invocation.count || counts.polls < *invocation.count) {
        if (telemetry.WaitForPoll(stop, next_poll)) {
            service.Stopping();
            err << "tq735: " << counts.polls << " polls, " << counts.failures << " failed, "
                << counts.reconnects << " reconnects" << std::endl;
            break;
        }
        if (const auto loss = telemetry.TakeBrokerLoss()) {
            if (!invocation.reconnect)
                return Failed(err, *loss);
            err << "tq735: " << MessageStamp(Timestamp(system_clock::now())) << *loss
                << "; reconnecting" << std::endl;
        }
        // After a stall (a slow reply, a stopped process) carry on from now
        // rather than catching up with a burst of polls. A poll that answers
        // a write from the broker comes early and leaves the pace as it is.
        if (steady_clock::now() >= next_poll)
            next_poll = std::max(next_poll + interval, steady_clock::now());
        ++counts.polls;
        service.Polling();

        CallResult result;
        if (lost) {
            result = board.Reopen();
            if (!result.ok)
                result.error = board.OpenErrorText();
            else
                err << "tq735: " << MessageStamp(Timestamp(system_clock::now()))
                    << "the board answers again" << std::endl;
            lost = !result.ok;
            counts.reconnects += result.ok ? 1 : 0;
        }
        telemetry.RunCommands(board, Timestamp(system_clock::now()), err);
        BoardState reading;
        if (result.ok)
            result = board.ReadReading(reading);
        if (result.ok && telemetry.WantsOutputs())
            result = board.ReadOutputs(reading.outputs);
        const std::string now = Timestamp(system_clock::now());
        if (result.ok) {
            if (const int printed = records.Poll(now, reading); printed != kExitOk)
                return printed;
            if (const std::string error = telemetry.Polled(now, reading); !error.empty())
                return Failed(err, error);
            continue;
        }
        ++counts.failures;
        if (const int printed = records.Error(now, result.error); printed != kExitOk)
            return printed;
        if (const std::string error = telemetry.Failed(now, result.error); !error.empty())
            return Failed(err, error);
        if (!invocation.reconnect)
            return Reported(err, result);
        if (!lost)
            err << "tq735: " << MessageStamp(now) << "lost the board: " << result.error
                << "; reopening it every " << invocation.interval_s << " s" << std::endl;
        lost = true;
    }
    return kExitOk;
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
        return Reported(err, board.SetOutputs(invocation.outputs));
    case Command::kSetFan:
        return Reported(err, board.SetFan(invocation.thresholds));
    case Command::kSetAlarm:
        return Reported(err, board.SetAlarm(invocation.thresholds));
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
    if (invocation.command == Command::kList) {
        const int code = List(invocation.json, out, err);
        return code == kExitReaderGone ? kExitOk : code;
    }

    OpenBoard board;
    if (!board.Opened().ok)
        return NotOpened(err, board.Opened());
    const int code = Run(board, invocation, charset, stop ? &*stop : nullptr, out, err);
    return code == kExitReaderGone ? kExitOk : code;
}

} // namespace tq735
