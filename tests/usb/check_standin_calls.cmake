# Fails unless the stand-in defines exactly the libusb calls that libftdi1 and
# libftd2xx import, so that a new libftdi1 that makes another call is noticed
# here rather than as a library that will not load.
include(DynamicSymbols)
tq735_dynamic_symbols(${LIBFTDI} --undefined-only "^libusb_" ftdi_calls)
tq735_dynamic_symbols(${FTD2XX} --undefined-only "^libusb_" ftd2xx_calls)
tq735_dynamic_symbols(${STANDIN} --defined-only "^libusb_" defined)
set(imported ${ftdi_calls} ${ftd2xx_calls})
list(REMOVE_DUPLICATES imported)
list(SORT imported)
tq735_expect_same_names(imported "${imported}" "${defined}")
