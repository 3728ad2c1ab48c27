// The emulated USB bus of this process: the converters that the setup file
// names, read again whenever the file changes, so that a test can plug and
// unplug them while a program runs.
#ifndef TQ735_TESTS_HARNESS_BUS_H
#define TQ735_TESTS_HARNESS_BUS_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "chip.h"
#include "event_log.h"

namespace ft232r {

class Bus {
public:
    // The process's one bus.
    static Bus &Instance();

    // The converters plugged in now, in the setup's order.
    std::vector<std::shared_ptr<Chip>> Plugged();
    // Whether the chip is still on the bus, after a look at the setup.
    bool StillPlugged(const Chip &chip);

private:
    Bus() = default;

    // Reads the setup again if the file that names it is another one now.
    void Refresh();
    void Load(const std::string &path);
    void UnplugAll();

    std::mutex mutex_;
    std::string path_;
    struct stat identity_ {};
    // Each keyed by serial and plug count; replugging makes a new chip.
    struct Entry {
        unsigned plugs;
        std::shared_ptr<Chip> chip;
    };
    std::vector<Entry> plugged_;
    unsigned plugged_in_ = 0; // devices that came onto the bus so far
    EventLog log_;
};

} // namespace ft232r

#endif
