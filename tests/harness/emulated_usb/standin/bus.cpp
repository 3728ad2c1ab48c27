/*
 * Tracks which emulated chips are plugged in, reloading the setup file named in the setup variable
 * whenever that path or the file's identity changes. Plugged and StillPlugged each take the mutex
 * and refresh first. Load keeps each Chip whose serial and plug count still match and creates
 * chips for the rest. Chips no longer listed are marked unplugged, and "plugged" and "unplugged"
 * events are logged.
 */
#include "bus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bus_setup.h"

namespace ft232r {

namespace {

bool SameFile(const struct stat &a, const struct stat &b)
{
    // A change in any of device, inode, size or modification time counts as a new setup.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::optional<BusSetup> ReadSetup(const std::string &path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened gives none, and Load then unplugs everything.
    if (!file)
        return std::nullopt;
    return ParseBusSetup(text.str());
}

} // namespace

Bus &Bus::Instance()
{
    // Never destroyed: handles a program leaves open at exit still use it.
    static Bus *const bus = new Bus;
    return *bus;
}

std::vector<std::shared_ptr<Chip>> Bus::Plugged()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    std::vector<std::shared_ptr<Chip>> chips;
    for (const Entry &entry : plugged_)
        chips.push_back(entry.chip);
    return chips;
}

bool Bus::StillPlugged(const Chip &chip)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
    // The refresh may unplug this very chip, which it then reports.
    return !chip.Unplugged();
}

void Bus::Refresh()
{
    const char *named = secure_getenv(kSetupVariable);
    // An unset variable, or one that secure_getenv withholds, means no setup: an empty bus.
    const std::string path = named ? named : "";
    struct stat identity {};
    // A missing file gets a zeroed identity, and Load then fails to read it and says so.
    if (!path.empty() && stat(path.c_str(), &identity) != 0)
        identity = {};
    // Nothing has changed since the last refresh, so the current chips stay.
    if (path == path_ && SameFile(identity, identity_))
        return;
    // Another setup file is another bus.
    if (path != path_)
        UnplugAll();
    path_ = path;
    identity_ = identity;
    Load(path);
}

void Bus::UnplugAll()
{
    for (const Entry &entry : plugged_)
        entry.chip->Unplug();
    plugged_.clear();
}

void Bus::Load(const std::string &path)
{
    const std::optional<BusSetup> setup = path.empty() ? BusSetup{} : ReadSetup(path);
    if (!setup) {
        std::fprintf(stderr, "emulated FT232R bus: cannot read the setup in %s\n", path.c_str());
        UnplugAll();
        return;
    }
    log_.Open(setup->event_log);
    std::vector<Entry> now;
    for (const ConverterSetup &converter : setup->converters) {
        // An unplugged converter is skipped, so its chip falls among those unplugged below.
        if (converter.plugs == 0)
            continue;
        const auto same = std::find_if(plugged_.begin(), plugged_.end(), [&](const Entry &entry) {
            // The same serial and plug count continue the same device; Replug's new count makes a
            // new Chip.
            return entry.chip->Serial() == converter.serial && entry.plugs == converter.plugs;
        });
        if (same != plugged_.end()) {
            now.push_back(*same);
            plugged_.erase(same);
        } else {
            // USB addresses run from 1 to 127; the root hub has 1.
            const auto address = static_cast<uint8_t>(2 + plugged_in_++ % 126);
            now.push_back({converter.plugs, std::make_shared<Chip>(converter, address, log_)});
            log_.Record(converter.serial, "plugged");
        }
    }
    // Whatever is left in plugged_ is no longer in the setup.
    for (const Entry &gone : plugged_)
        log_.Record(gone.chip->Serial(), "unplugged");
    // The chips that are gone are marked unplugged before the list is replaced; holders of their
    // shared pointers see them unplugged.
    UnplugAll();
    plugged_ = std::move(now);
}

} // namespace ft232r
