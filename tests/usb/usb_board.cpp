// The simulated board behind an emulated FT232R on the USB bus, the only
// converter there, with no serial port named: the library's USB path alone.
// The board sends at a 38400 baud line's pace, as the converter's UART
// would take its bytes in; the pseudo-terminal suite covers the instant line.
#include "board_session.h"
#include "usb_session.h"

namespace e2e {

void BoardTest::OpenBoard(const std::vector<std::string> &options)
{
    std::vector<std::string> paced{"--baud-pace"};
    paced.insert(paced.end(), options.begin(), options.end());
    StartBoard(paced);
    if (HasFatalFailure())
        return;
    UseNoPorts();
    usbtest::TestBus().Plug(usbtest::kBoardSerial, usbtest::kConverterDescription, board_->Pty());
    ASSERT_TRUE(TQ735_OpenDevice()) << LastError();
}

} // namespace e2e
