// Serves the board's side of the line: reads requests, lets the board carry
// them out and sends the replies, faults and all.
#ifndef TQ735_SIM_SERVER_H
#define TQ735_SIM_SERVER_H

#include <chrono>
#include <cstdint>

#include "board.h"
#include "console.h"
#include "faults.h"
#include "line.h"
#include "line_timing.h"
#include "request_reader.h"

namespace tq735sim {

struct ServerStats {
    uint64_t requests = 0;      // frames whose CRC checked
    uint64_t replies = 0;       // replies that went on the line, whole or faulty
    uint64_t corrupt = 0;       // frames refused for their CRC, an escape or a cut
    uint64_t other_address = 0; // requests for another board, left unanswered
};

struct ServerSettings {
    double time_scale = 1.0; // simulated seconds per second of wall-clock time
    bool baud_pace = false;
    unsigned converter_latency_ms = 0; // 0: the host reads the line without a converter
    bool trace = false;                // each request and reply in hex on stderr
    bool console = false;              // commands on standard input while serving
    bool echo = false;                 // the line gives the host back what it sends
};

class Server {
public:
    // stop_fd turns readable when the simulator is to stop.
    Server(Line &line, Board &board, FaultInjector &faults, const ServerSettings &settings,
           int stop_fd);

    // Serves until stop_fd turns readable (true) or the line goes (false).
    bool Run();

    const ServerStats &Stats() const { return stats_; }

private:
    // Takes the bytes the line handed over at `handed`, serving each request
    // once its last byte is in.
    void Receive(const uint8_t *bytes, size_t count, SteadyTime handed);
    // Answers the request that was in at `in`.
    void Serve(const Frame &request, SteadyTime in);
    void AdvanceTime();
    bool Send(const Transmission &transmission, SteadyTime start);
    // Waits, but returns early when the simulator is to stop.
    void WaitUntil(SteadyTime until);

    Line &line_;
    Board &board_;
    FaultInjector &faults_;
    ServerSettings settings_;
    LineTiming timing_;
    int stop_fd_;
    ReceiveClock receive_clock_;
    RequestReader reader_;
    ServerStats stats_;
    ConsoleReader console_;
    std::chrono::steady_clock::time_point last_advance_;
};

} // namespace tq735sim

#endif
