# Fails unless PROGRAM needs libTQ735usb.so and imports from it exactly the
# nine functions the window calls.
set(expected
  TQ735_CloseDevice TQ735_GetAlarm TQ735_GetFan TQ735_GetOuts TQ735_GetTemp
  TQ735_OpenDevice TQ735_SetAlarm TQ735_SetFan TQ735_SetOuts)

execute_process(COMMAND nm -D --undefined-only ${PROGRAM}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "TQ735_[A-Za-z]+" imported "${symbols}")
list(SORT imported)
if(NOT imported STREQUAL expected)
  message(FATAL_ERROR "imports ${imported}, expected ${expected}")
endif()

execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "NEEDED[^\n]*libTQ735usb\\.so")
  message(FATAL_ERROR "libTQ735usb.so is not bound at load time")
endif()
foreach(loader dlopen dlsym)
  if(symbols MATCHES " ${loader}(@|\n)")
    message(FATAL_ERROR "${PROGRAM} calls ${loader}")
  endif()
endforeach()
