// The lines of a watch in the chosen form, to the output and to the log.
#ifndef TQ735_TOOLS_WATCH_LINES_H
#define TQ735_TOOLS_WATCH_LINES_H

#include <fstream>
#include <ostream>
#include <string>

#include "command_line.h"
#include "formatting.h"
#include "poll_sink.h"

namespace tq735 {

class WatchLines : public PollSink {
public:
    // Opens the log, if one is asked for, to append to it.
    WatchLines(const Invocation &invocation, Charset charset, std::ostream &out);

    // The lines leave the outputs and the information text out.
    bool WantsOutputs() const override { return false; }

    // Says when the log could not be opened, and writes the header where
    // one goes: on the output, and in a log that is still empty.
    Result<Delivery> Start(const std::string &info, const StopWait &stop_came) override;
    Result<Delivery> Polled(const std::string &now, const BoardState &state) override;
    Result<Delivery> Failed(const std::string &now, const std::string &error) override;

private:
    bool ToLog(const std::string &line);
    Error LogFailed() const;
    Result<Delivery> Write(const std::string &line);

    WatchFormat format_;
    Charset charset_;
    std::ostream &out_;
    std::string log_path_;
    int log_open_errno_ = 0;
    std::ofstream log_;
    int log_errno_ = 0;
};

} // namespace tq735

#endif
