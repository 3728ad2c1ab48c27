# Fails unless the stand-in defines exactly the libusb calls that libftdi1 and
# libftd2xx import, so that a new libftdi1 that makes another call is noticed
# here rather than as a library that will not load.
function(dynamic_symbols library filter out)
  execute_process(COMMAND ${NM} -D ${filter} --format=posix ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REGEX MATCHALL "(^|\n)libusb_[^ \n]+" names "${listing}")
  list(TRANSFORM names STRIP)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

dynamic_symbols(${LIBFTDI} --undefined-only ftdi_calls)
dynamic_symbols(${FTD2XX} --undefined-only ftd2xx_calls)
dynamic_symbols(${STANDIN} --defined-only defined)
set(imported ${ftdi_calls} ${ftd2xx_calls})
list(REMOVE_DUPLICATES imported)
list(SORT imported)
list(SORT defined)
if(NOT imported STREQUAL defined)
  message(FATAL_ERROR "imported: ${imported}\ndefined: ${defined}")
endif()
