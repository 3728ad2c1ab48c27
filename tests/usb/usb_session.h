// What the suites on the emulated USB bus share.
#ifndef TQ735_TESTS_USB_USB_SESSION_H
#define TQ735_TESTS_USB_USB_SESSION_H

#include "emulated_bus.h"

namespace usbtest {

inline constexpr const char *kBoardSerial = "TQ735B01";
inline constexpr const char *kConverterDescription = "FT232R USB UART";

// The bus of the running test: empty when the test starts, gone when it ends.
EmulatedBus &TestBus();

} // namespace usbtest

#endif
