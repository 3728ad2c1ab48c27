// A pseudo-terminal pair: the library opens the slave through D2XX_PORTS,
// the test plays the device on the master.
#ifndef TQ735_TESTS_HARNESS_PSEUDO_TERMINAL_H
#define TQ735_TESTS_HARNESS_PSEUDO_TERMINAL_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &SlavePath() const { return slave_path_; }

    void Send(const std::string &bytes);
    // What arrived on the master within `timeout`, at most `size` bytes.
    std::string Receive(size_t size, std::chrono::milliseconds timeout);
    // The slave's line settings, through a slave descriptor opened before
    // the library took the port for itself.
    termios SlaveAttributes() const;
    // Whether the tty refuses opens by anyone but root (TIOCEXCL).
    bool Exclusive() const;
    // Lets every user open the slave, as a test running as root needs
    // before it tries the port as someone else.
    void AdmitEveryone();
    // The bytes waiting in the slave's input queue, not yet read by anyone.
    size_t WaitingOnSlave() const;
    // The device vanishes: the slave side hangs up.
    void CloseMaster();

private:
    int master_ = -1;
    int observer_ = -1;
    std::string slave_path_;
};

// Sets D2XX_PORTS to these paths, joined by colons, while it lives.
class PortsInEnvironment {
public:
    explicit PortsInEnvironment(const std::vector<std::string> &paths);
    ~PortsInEnvironment();
    PortsInEnvironment(const PortsInEnvironment &) = delete;
    PortsInEnvironment &operator=(const PortsInEnvironment &) = delete;

private:
    std::optional<std::string> previous_;
};

// The number of USB converters the library finds on this machine.
uint32_t UsbConverterCount();

#endif
