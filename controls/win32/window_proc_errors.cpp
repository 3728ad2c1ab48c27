/*
 * Holds a single, process-wide handler for exceptions caught inside window procedures, where they
 * cannot be rethrown through the system's dispatch.
 */
#include "win32/window_proc_errors.h"

#include <utility>

namespace tq735 {

namespace {

std::function<void(std::exception_ptr)> &ErrorHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}

} // namespace

void SetWindowProcErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    ErrorHandler() = std::move(handler);
}

void PassWindowProcError(std::exception_ptr error)
{
    // With no handler set an error cannot go anywhere, so the program ends.
    if (!ErrorHandler())
        std::terminate();
    ErrorHandler()(std::move(error));
}

} // namespace tq735
