/*
 * Keeps one process-wide handler for errors caught in window procedures; passing an error without
 * a handler ends the program.
 */
#include "WindowProcErrors.h"

#include <utility>

namespace {

std::function<void(std::exception_ptr)>& ErrorHandler()
{
    // A function-local static exists before any caller uses it, whatever the order of static
    // initialisation.
    static std::function<void(std::exception_ptr)> Handler;
    return Handler;
}

}  // namespace

void SetWindowProcErrorHandler(std::function<void(std::exception_ptr)> Handler)
{
    ErrorHandler() = std::move(Handler);
}

void PassWindowProcError(std::exception_ptr Error)
{
    if (!ErrorHandler())
        std::terminate();
    ErrorHandler()(std::move(Error));
}
