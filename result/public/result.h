// The outcome of a step that can fail: its value, or why it failed in words
// for the user. Nothing is thrown; a caller looks before taking the value.
#ifndef TQ735_RESULT_RESULT_H
#define TQ735_RESULT_RESULT_H

#include <string>
#include <utility>
#include <variant>

namespace tq735 {

// Why something failed, as the user reads it.
struct Error {
    std::string reason;
};

template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : outcome_(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : outcome_(std::in_place_index<1>, std::move(error))
    {
    }

    bool Ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only once Ok() holds.
    const T &Value() const { return std::get<0>(outcome_); }
    T &Value() { return std::get<0>(outcome_); }
    const T &operator*() const { return Value(); }
    const T *operator->() const { return &Value(); }

    // Only once Ok() does not hold.
    const std::string &Reason() const { return std::get<1>(outcome_).reason; }

private:
    std::variant<T, Error> outcome_;
};

// A step that gives nothing back but can fail.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : error_(std::move(error)),
          ok_(false)
    {
    }

    bool Ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Only once Ok() does not hold.
    const std::string &Reason() const { return error_.reason; }

private:
    Error error_;
    bool ok_ = true;
};

} // namespace tq735

#endif
