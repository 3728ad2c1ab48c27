/*
 * Decides what the error box says: it rethrows the stored exception to dispatch on its type, with
 * EAbort matched ahead of its base Exception.
 */
#include "error_box.h"

#include "exception.h"

namespace tq735 {

std::string WithFullStop(std::string message)
{
    // For example, "Port busy" ends in 'y', above '.', so it becomes "Port busy."; "Failed!" ends
    // in '!', below '.', and stays unchanged.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

std::optional<std::string> ErrorBoxText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return std::nullopt;
    } catch (const Exception &e) {
        return WithFullStop(e.Message());
    } catch (...) {
        // The empty string stays empty, so a foreign exception gives a box with no text.
        return WithFullStop(std::string());
    }
}

} // namespace tq735
