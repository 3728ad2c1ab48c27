/*
 * Serves each device on a loopback port with ser2net. The constructor picks a free port per
 * device, in device order, and writes one connection per port into ser2net.yaml in the scratch
 * directory. It then starts ser2net in the foreground on that file and polls until every port
 * accepts a TCP connection. Stop signals the process and waits for it to end. Restart reuses the
 * same file and ports, so Url values stay valid across it.
 */
#include "ser2net_process.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tq735test {

namespace {

// Builds an IPv4 loopback address in network byte order; port 0 lets bind choose any free port.
sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// True only if a TCP connect succeeds; the socket is closed at once either way, so nothing is sent
// to the served device.
bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

} // namespace

// Binds to port 0 so the kernel picks a port, reads it back with getsockname, then closes so the
// port is free for ser2net; gives 0 if the socket, bind or getsockname fails.
int FreeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

Ser2netProcess::Ser2netProcess(const std::vector<ServedDevice> &devices)
    : devices_(devices)
{
    std::ofstream config(dir_.Path("ser2net.yaml"));
    // The device's own line settings; "local" leaves the modem lines alone,
    // which a pty does not have.
    for (const ServedDevice &device : devices_) {
        // ports_[i] belongs to devices_[i]; Url pairs them by that index.
        ports_.push_back(FreeLocalPort());
        // The anchor name carries the port number, so each connection in the file has a distinct
        // name.
        config << "connection: &port" << ports_.back() << "\n"
               << "  accepter: " << (device.as == Served::kRfc2217 ? "telnet(rfc2217)," : "")
               << "tcp,127.0.0.1," << ports_.back() << "\n"
               << "  connector: serialdev," << device.device << ",38400n81,local\n"
               << "  options:\n"
               << "    mdns: false\n"
               // Each reply goes on as it comes, not after the line is quiet.
               << "    chardelay: false\n";
    }
    // Closing flushes the file before ser2net reads it.
    config.close();
    serving_ = Start();
}

bool Ser2netProcess::Start()
{
    // emplace replaces any earlier ChildProcess, which is how Restart gets a fresh one.
    process_.emplace(
        std::vector<std::string>{TQ735_SER2NET_PATH, "-n", "-c", dir_.Path("ser2net.yaml")},
        std::nullopt);
    // One 10 s deadline covers all ports together, not each port.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const int port : ports_) {
        while (!Accepts(port)) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return true;
}

std::string Ser2netProcess::Url(size_t index) const
{
    // at() throws std::out_of_range for an index past the devices.
    return std::string(devices_.at(index).as == Served::kRfc2217 ? "rfc2217" : "tcp") +
           "://127.0.0.1:" + std::to_string(ports_.at(index));
}

void Ser2netProcess::Stop(int signal_number)
{
    // Nothing was ever started, so there is nothing to signal or wait for.
    if (!process_)
        return;
    process_->Signal(signal_number);
    process_->Wait(std::chrono::seconds(10));
}

void Ser2netProcess::Signal(int signal_number)
{
    if (process_)
        process_->Signal(signal_number);
}

bool Ser2netProcess::Restart()
{
    // Stops with SIGTERM, the default, and starts again on the config file already written.
    Stop();
    serving_ = Start();
    return serving_;
}

} // namespace tq735test
