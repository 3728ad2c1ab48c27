// What the emulated converters were asked to do, one line an event:
// "<serial> <event>", appended to the file the bus setup names so that a
// test, or a program the test started, leaves a record the test can read.
#ifndef TQ735_TESTS_HARNESS_EVENT_LOG_H
#define TQ735_TESTS_HARNESS_EVENT_LOG_H

#include <mutex>
#include <string>

namespace ft232r {

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    // Appends to this file from now on; an empty path records nothing.
    void Open(const std::string &path);
    // One whole line per write, so that several processes can share a log.
    void Record(const std::string &serial, const std::string &event);

private:
    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
};

} // namespace ft232r

#endif
