/*
 * Writes the client's output and turns a failed write, or a reader that has gone, into a result. A
 * failure becomes a "tq735: ..." line on stderr and the failure exit code.
 */
#include "client_output.h"

#include <cerrno>
#include <cstring>

#include "command_line.h"

namespace tq735 {

Result<Delivery> Printed(std::ostream &out, const std::string &text)
{
    // errno is cleared so that a value left by an earlier call is not taken for this write's
    // reason. If it is still 0 afterwards, the text is "the write failed".
    errno = 0;
    out << text << std::flush;
    if (out)
        return Delivery::kDelivered;
    if (errno == EPIPE)
        return Delivery::kReaderGone;
    return Error{"cannot write the output: " + WriteFailure(errno)};
}

std::string WriteFailure(int error)
{
    return error != 0 ? std::strerror(error) : "the write failed";
}

int Failed(std::ostream &err, const std::string &reason)
{
    err << "tq735: " << reason << std::endl;
    return kExitFailure;
}

int Exited(std::ostream &err, const Result<Delivery> &outcome)
{
    return outcome ? kExitOk : Failed(err, outcome.Reason());
}

int Exited(std::ostream &err, const Result<void> &outcome)
{
    return outcome ? kExitOk : Failed(err, outcome.Reason());
}

} // namespace tq735
