# Fails unless LIBRARY's dynamic symbol table defines exactly the names of
# EXPECTED (one a line), and the library is libTQ735usb.so.1 and names
# libftd2xx as a load-time dependency.
include(DynamicSymbols)
tq735_dynamic_symbols(${LIBRARY} --defined-only "" exported)
file(STRINGS ${EXPECTED} expected)
list(REMOVE_DUPLICATES expected)
list(SORT expected)
tq735_expect_same_names("exported symbols differ from ${EXPECTED}" "${exported}" "${expected}")
tq735_dynamic_section(${LIBRARY} headers)
if(NOT headers MATCHES "NEEDED +libftd2xx\\.so")
  message(FATAL_ERROR "libftd2xx is not a NEEDED entry")
endif()
if(NOT headers MATCHES "SONAME +libTQ735usb\\.so\\.1")
  message(FATAL_ERROR "no SONAME libTQ735usb.so.1")
endif()
