/*
 * Turns a caught exception into error-box text by rethrowing it and matching its type, and adds a
 * closing full stop to messages.
 */
#include "ErrorBox.h"

#include "Exception.h"

std::string WithFullStop(std::string Message)
{
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        Message += '.';
    return Message;
}

std::optional<std::string> ErrorBoxText(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const Exception& E) {
        return WithFullStop(E.Message());
    } catch (...) {
        return WithFullStop(std::string());
    }
}
