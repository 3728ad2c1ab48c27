#ifndef TQ735_APPLICATION_ERROR_BOX_H
#define TQ735_APPLICATION_ERROR_BOX_H

// What the application object's error box shows for an exception that
// reaches it, free of any toolkit.

#include <exception>
#include <optional>
#include <string>

namespace tq735 {

// The message with a full stop added when its last character sorts after
// "." (UTF-8: every non-ASCII character does).
std::string WithFullStop(std::string message);

// The text of the box for `error`: an Exception's message, an empty text for
// any other error, with WithFullStop; nothing for an EAbort, which is
// dropped unshown.
std::optional<std::string> ErrorBoxText(std::exception_ptr error);

} // namespace tq735

#endif
