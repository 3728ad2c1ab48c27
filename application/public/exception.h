#ifndef TQ735_APPLICATION_EXCEPTION_H
#define TQ735_APPLICATION_EXCEPTION_H

#include <exception>
#include <string>
#include <utility>

// Base of the errors that reach the application object, which shows their
// message to the user. Derived classes tell the kinds apart.
class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : message_(std::move(message))
    {
    }

    const std::string &Message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Leaves an operation quietly: the application object drops it unshown.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

#endif
