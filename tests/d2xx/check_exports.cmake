# Fails unless LIBRARY defines exactly the ten D2XX operations and the
# device choice's calls as dynamic symbols.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected D2XX_ChooseFromSettings D2XX_ChoosePorts D2XX_ChooseUsbConverter D2XX_GetNamedPort
             D2XX_GetOpenProblem D2XX_GetPortProblem D2XX_ListUsbConverters D2XX_UsbTried FT_Close FT_ListDevices FT_Open FT_Purge
             FT_Read FT_SetBaudRate FT_SetDataCharacteristics FT_SetLatencyTimer FT_SetTimeouts FT_Write)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
