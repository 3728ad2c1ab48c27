/*
 * Turns each poll and each poll failure into one line in the chosen form (CSV, JSON lines or text)
 * and sends it through Write, which appends it to the log when one is open and then prints it. The
 * constructor opens the log and keeps its errno, which Start reports.
 */
#include "watch_lines.h"

#include <cerrno>
#include <cstring>

#include "client_output.h"

namespace tq735 {

WatchLines::WatchLines(const Invocation &invocation, Charset charset, std::ostream &out)
    : format_(invocation.format),
      charset_(charset),
      out_(out),
      log_path_(invocation.log_path)
{
    if (!log_path_.empty()) {
        // Cleared so the errno kept after open comes from this open alone.
        errno = 0;
        log_.open(log_path_, std::ios::app);
        log_open_errno_ = errno;
    }
}

Result<Delivery> WatchLines::Start(const std::string &, const StopWait &)
{
    if (!log_path_.empty() && !log_)
        return Error{"cannot open the log " + log_path_ + ": " + std::strerror(log_open_errno_)};
    // An appended file's position is 0 only when it is empty, so an existing log gets no second
    // header.
    const bool log_empty = log_.is_open() && log_.tellp() == 0;
    if (format_ != WatchFormat::kCsv)
        return Delivery::kDelivered;
    // The header goes to the log first; if that fails, nothing is printed.
    if (log_empty && !ToLog(WatchCsvHeader()))
        return LogFailed();
    return Printed(out_, WatchCsvHeader());
}

Result<Delivery> WatchLines::Polled(const std::string &now, const BoardState &state)
{
    switch (format_) {
    case WatchFormat::kCsv:
        return Write(WatchCsv(now, state));
    case WatchFormat::kJsonl:
        return Write(JsonLine(WatchJson(now, state)));
    case WatchFormat::kText:
        break;
    }
    // Text is also the form for any format value the switch does not name.
    return Write(WatchText(now, state, charset_));
}

Result<Delivery> WatchLines::Failed(const std::string &now, const std::string &error)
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

// Each line is flushed, so that a crash loses nothing already polled.
bool WatchLines::ToLog(const std::string &line)
{
    errno = 0;
    log_ << line << std::flush;
    log_errno_ = errno;
    return bool(log_);
}

Error WatchLines::LogFailed() const
{
    return Error{"cannot write the log " + log_path_ + ": " + WriteFailure(log_errno_)};
}

Result<Delivery> WatchLines::Write(const std::string &line)
{
    // The log is written before the output, so a failed log write keeps the line from being
    // printed.
    if (log_.is_open() && !ToLog(line))
        return LogFailed();
    return Printed(out_, line);
}

} // namespace tq735
