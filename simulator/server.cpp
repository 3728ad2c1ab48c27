#include "server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tq735sim {

namespace {

// One line on stderr: the UTC time to the microsecond, what, the bytes.
void Trace(const char *what, const std::vector<uint8_t> &head, const std::vector<uint8_t> &tail)
{
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    const time_t seconds = static_cast<time_t>(duration_cast<std::chrono::seconds>(now).count());
    tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::fprintf(stderr, "tq735-sim: %s.%06lldZ %s", stamp,
                 static_cast<long long>(now.count() % 1000000), what);
    for (const auto *bytes : {&head, &tail}) {
        for (const uint8_t byte : *bytes)
            std::fprintf(stderr, " %02x", byte);
    }
    std::fputc('\n', stderr);
}

} // namespace

Server::Server(Line &line, Board &board, FaultInjector &faults, const ServerSettings &settings,
               int stop_fd)
    : line_(line),
      board_(board),
      faults_(faults),
      settings_(settings),
      timing_{settings.baud_pace, std::chrono::milliseconds(settings.converter_latency_ms)},
      stop_fd_(stop_fd),
      last_advance_(std::chrono::steady_clock::now())
{
}

bool Server::Run()
{
    // A negative descriptor is left out of the poll: the console, when off
    // or once its input has ended.
    pollfd fds[3] = {{line_.Fd(), POLLIN, 0},
                     {stop_fd_, POLLIN, 0},
                     {settings_.console ? STDIN_FILENO : -1, POLLIN, 0}};
    uint8_t buffer[4096];
    for (;;) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("tq735-sim: poll");
            return false;
        }
        if (fds[1].revents != 0)
            return true;
        if (fds[2].revents != 0) {
            AdvanceTime(); // the console sees and changes the board as it is now
            if (!console_.ReadFrom(fds[2].fd, board_, faults_))
                fds[2].fd = -1;
            continue;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            std::fprintf(stderr, "tq735-sim: %s has hung up\n", line_.Path().c_str());
            return false;
        }
        const ssize_t count = line_.Read(buffer, sizeof buffer);
        if (count < 0) {
            std::perror("tq735-sim: read");
            return false;
        }
        Receive(buffer, static_cast<size_t>(count), std::chrono::steady_clock::now());
    }
}

void Server::Receive(const uint8_t *bytes, size_t count, SteadyTime handed)
{
    // The host hears its own bytes as they go on the line, before any reply.
    if (settings_.echo && !line_.Write({bytes, bytes + count}, timing_, handed))
        std::fprintf(stderr, "tq735-sim: the host took no echo, dropped\n");
    for (size_t i = 0; i < count; ++i) {
        // Every byte takes its time on a paced line, noise and all.
        const SteadyTime in = settings_.baud_pace ? receive_clock_.ByteIn(handed) : handed;
        switch (reader_.Feed(bytes[i])) {
        case RequestReader::Event::kRequest:
            WaitUntil(in);
            Serve(reader_.Request(), in);
            break;
        case RequestReader::Event::kCorrupt:
            ++stats_.corrupt;
            break;
        case RequestReader::Event::kNone:
            break;
        }
    }
}

void Server::Serve(const Frame &request, SteadyTime in)
{
    ++stats_.requests;
    if (settings_.trace)
        Trace("request", EncodeFrame(request), {});
    if (!IsForBoard(board_, request)) {
        ++stats_.other_address;
        return;
    }
    AdvanceTime();
    const Faults faults = faults_.Roll();
    const Frame reply = faults[kBusy] ? BusyReply(request) : HandleRequest(board_, request);
    const Transmission transmission = faults_.Shape(reply, faults);
    if (transmission.head.empty() && transmission.tail.empty())
        return;
    if (settings_.trace)
        Trace("reply", transmission.head, transmission.tail);
    if (Send(transmission, in))
        ++stats_.replies;
    else
        std::fprintf(stderr, "tq735-sim: the host took no reply, dropped\n");
}

// Time passes on the board only when asked; the model integrates the whole
// stretch since the last request.
void Server::AdvanceTime()
{
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = now - last_advance_;
    last_advance_ = now;
    board_.thermal.Advance(elapsed.count() * settings_.time_scale, board_.Inputs());
}

// The reply starts on the line as soon as the request is in, as a board's
// UART would send it, however late this process woke up for it.
bool Server::Send(const Transmission &transmission, SteadyTime start)
{
    if (!line_.Write(transmission.head, timing_, start))
        return false;
    if (transmission.pause_ms > 0)
        WaitUntil(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(transmission.pause_ms));
    return line_.Write(transmission.tail, timing_, std::chrono::steady_clock::now());
}

void Server::WaitUntil(SteadyTime until)
{
    pollfd stop{stop_fd_, POLLIN, 0};
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero())
            return;
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>((left - seconds).count())};
        // ppoll() never wakes before its time-out, save for a signal.
        if (ppoll(&stop, 1, &timeout, nullptr) > 0)
            return;
    }
}

} // namespace tq735sim
