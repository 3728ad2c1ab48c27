// The simulated board behind a pseudo-terminal that D2XX_PORTS names.
#include "board_session.h"

namespace e2e {

void BoardTest::OpenBoard(const std::vector<std::string> &options)
{
    StartBoard(options);
    if (HasFatalFailure())
        return;
    UsePorts({board_->Pty()});
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
}

} // namespace e2e
