// The simulated board behind an emulated FT232R on the USB bus, the only
// converter there, with no serial port named: the library's USB path alone.
#include "board_session.h"
#include "usb_session.h"

namespace e2e {

void BoardTest::OpenBoard(const std::vector<std::string> &options)
{
    StartBoard(options);
    if (HasFatalFailure())
        return;
    UseNoPorts();
    usbtest::TestBus().Plug(usbtest::kBoardSerial, usbtest::kConverterDescription,
                                  board_->pty());
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
}

} // namespace e2e
