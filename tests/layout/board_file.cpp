// A file of board/ as the build compiles it: libftd2xx's listing through its
// public header builds; with REACH_INTO_D2XX it also names the library's own
// device list, which the build keeps from every other folder.
#ifdef REACH_INTO_D2XX
#include "device_list.h"
#endif
#include "d2xx_choice.h"

int UsbTriedByDiscovery()
{
    return D2XX_UsbTried();
}
