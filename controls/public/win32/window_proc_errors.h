#ifndef TQ735_CONTROLS_WIN32_WINDOW_PROC_ERRORS_H
#define TQ735_CONTROLS_WIN32_WINDOW_PROC_ERRORS_H

#include <exception>
#include <functional>

namespace tq735 {

// An error thrown inside a window procedure cannot unwind through the
// system's message dispatch that called it. Each window procedure of ours
// catches it and passes it here, to the application object's handler.
void SetWindowProcErrorHandler(std::function<void(std::exception_ptr)> handler);
// With no handler set, the program ends as an uncaught error would end it.
void PassWindowProcError(std::exception_ptr error);

} // namespace tq735

#endif
