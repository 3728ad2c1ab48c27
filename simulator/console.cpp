/*
 * Carries out operator commands typed on the console. RunConsoleLine splits a line into at most
 * three words and passes them to helpers that check each argument before they change the Board or
 * the FaultInjector. Each helper returns the text to print. ConsoleReader keeps a partial line in
 * pending_ across reads and runs each line once its newline arrives.
 */
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

namespace tq735sim {

namespace {

const char kHelp[] = "commands: temp N C (thermometer N, 1 to 4, reads C, 0 to 255) | "
                     "fault KIND RATE (RATE 0 to 1, 0 stops it) | state | help";

// A whole number in [low, high], and nothing after it.
bool ParseInt(const std::string &text, long low, long high, long *value)
{
    std::istringstream in(text);
    long parsed = 0;
    char rest = 0;
    // Reading one more character refuses trailing text. "12x" parses as 12 and then finds 'x',
    // while "12 " passes because >> skips the space.
    if (!(in >> parsed) || (in >> rest) || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool ParseRate(const std::string &text, double *rate)
{
    std::istringstream in(text);
    double parsed = 0;
    char rest = 0;
    // The range test is written negated, so a NaN fails both comparisons and is refused.
    if (!(in >> parsed) || (in >> rest) || !(parsed >= 0.0 && parsed <= 1.0))
        return false;
    *rate = parsed;
    return true;
}

int FaultKind(const std::string &name)
{
    // A name's index in kFaultNames is its Fault value, and an unknown name gives -1.
    for (int kind = 0; kind < kFaultKinds; ++kind) {
        if (name == kFaultNames[kind])
            return kind;
    }
    return -1;
}

std::string State(const Board &board)
{
    const auto readings = board.thermal.Readings();
    char line[160];
    // snprintf cuts the text at the buffer's size rather than writing past it.
    std::snprintf(line, sizeof line,
                  "th %u %u %u %u  fan %s (%u/%u)  alarm %s (%u/%u)  outs 0x%02x", readings[0],
                  readings[1], readings[2], readings[3], board.thermal.FanOn() ? "on" : "off",
                  board.fan.t_on, board.fan.t_off, board.thermal.AlarmOn() ? "on" : "off",
                  board.alarm.t_on, board.alarm.t_off, board.outs);
    return line;
}

std::string SetTemperature(const std::string &number, const std::string &celsius, Board &board)
{
    long index = 0;
    long reading = 0;
    if (!ParseInt(number, 1, kThermometers, &index) || !ParseInt(celsius, 0, kMaxDegrees, &reading))
        return "temp takes a thermometer 1 to 4 and a reading 0 to 255";
    // The console counts thermometers from 1 and the model counts from 0, so "temp 1 70" sets
    // index 0.
    board.thermal.SetReading(static_cast<int>(index - 1), static_cast<uint8_t>(reading));
    board.thermal.Advance(0.0, board.Inputs()); // the fan and the alarm follow at once
    return State(board);
}

std::string SetFault(const std::string &name, const std::string &rate_text, FaultInjector &faults)
{
    const int kind = FaultKind(name);
    double rate = 0;
    if (kind < 0)
        return "unknown fault kind '" + name + "'";
    if (!ParseRate(rate_text, &rate))
        return "fault takes a rate from 0 to 1";
    // The cast is in range, because kind was checked to be 0 or more and FaultKind returns nothing
    // above kFaultKinds - 1.
    faults.SetRate(static_cast<Fault>(kind), rate);
    return name + " at rate " + rate_text;
}

} // namespace

std::string RunConsoleLine(const std::string &line, Board &board, FaultInjector &faults)
{
    std::istringstream in(line);
    std::string command, first, second, extra;
    in >> command >> first >> second >> extra;
    // A blank line gives an empty answer, and ReadFrom prints nothing for it.
    if (command.empty())
        return "";
    // A fourth word makes the whole line fail rather than being dropped.
    if (!extra.empty())
        return "too many words; " + std::string(kHelp);
    if (command == "temp")
        return SetTemperature(first, second, board);
    if (command == "fault")
        return SetFault(first, second, faults);
    // "state" takes no argument, so "state x" falls through to the unknown-command answer.
    if (command == "state" && first.empty())
        return State(board);
    if (command == "help")
        return kHelp;
    return "unknown command '" + command + "'; try 'help'";
}

bool ConsoleReader::ReadFrom(int fd, Board &board, FaultInjector &faults)
{
    char bytes[256];
    const ssize_t count = ::read(fd, bytes, sizeof bytes);
    // An interrupted read, or one with nothing waiting, keeps the console going. Any other error
    // returns false, and so does end of file.
    if (count < 0)
        return errno == EINTR || errno == EAGAIN;
    if (count == 0)
        return false;
    for (ssize_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') {
            // Bytes past kMaxLine are dropped and the line is marked. The tail of an overlong line
            // is then never run as a command of its own.
            if (pending_.size() < kMaxLine)
                pending_ += bytes[i];
            else
                overlong_ = true;
            continue;
        }
        const std::string answer =
            overlong_ ? "line too long, ignored" : RunConsoleLine(pending_, board, faults);
        if (!answer.empty())
            std::printf("%s\n", answer.c_str());
        // The answer is flushed at each line so that it shows at once even when stdout is a pipe.
        std::fflush(stdout);
        pending_.clear();
        // Both are reset at every newline, so the next line starts fresh.
        overlong_ = false;
    }
    return true;
}

} // namespace tq735sim
