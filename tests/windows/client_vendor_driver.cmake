# cmake -DEMULATOR=wine -DCLIENT=tq735.exe -P client_vendor_driver.cmake
# tq735.exe in front of the double, which is FTDI's driver to it: `list`
# shows each converter of the driver's device list by its place, and
# whether a TQ-735 answered on it tried alone; --port is refused, saying
# why and what to do instead, and with no board a D2XX_PORTS set is said to
# be unread. Nothing may be left open (the double says so on stderr).
set(board_listing [=[[{"kind":"usb","index":0,"serial":"SCRIPTED0","description":"scripted converter","tq735":true,"info":"TQ-735 scripted board"}]]=])
set(silent_then_board [=[[{"kind":"usb","index":0,"serial":"SCRIPTED0","description":"scripted converter","tq735":false},{"kind":"usb","index":1,"serial":"SCRIPTED1","description":"scripted converter","tq735":true,"info":"TQ-735 scripted board"}]]=])
set(refused "tq735: --port: FTDI's own FTD2XX.DLL is in use, and its driver chooses the converters by USB: the board is looked for on each FTDI converter attached. To name a COM port or a network port instead, put the FTD2XX.DLL over COM ports of this system's Windows build (bin\\com-ports\\FTD2XX.dll) beside tq735.exe and name the port with --port or D2XX_PORTS\n")
set(silent_listing [=[[{"kind":"usb","index":0,"serial":"SCRIPTED0","description":"scripted converter","tq735":false}]]=])
set(no_board "tq735: no TQ-735 board found among the USB converters: IO error: device not responding.\n")
set(ports_unread "tq735: D2XX_PORTS is read by the FTD2XX.DLL over COM ports of this system's Windows build, not by FTDI's driver\n")

# run(CONVERTERS EXIT STDOUT STDERR ARGUMENT...), CONVERTERS one of
# board, silent+board (a silent converter before the board's) and silent.
function(run converters expected_exit expected_output expected_errors)
  set(ENV{TQ735_SILENT_CONVERTER_FIRST} 0)
  set(ENV{TQ735_NO_BOARD} 0)
  if(converters STREQUAL "silent+board")
    set(ENV{TQ735_SILENT_CONVERTER_FIRST} 1)
  elseif(converters STREQUAL "silent")
    set(ENV{TQ735_NO_BOARD} 1)
  endif()
  execute_process(COMMAND ${EMULATOR} ${CLIENT} ${ARGN}
                  INPUT_FILE ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  TIMEOUT 60)
  string(REGEX REPLACE "\r?\n$" "" output "${output}")
  string(REPLACE "\r" "" errors "${errors}")
  if(NOT result EQUAL expected_exit)
    message(FATAL_ERROR "${ARGN}: exit ${result} instead of ${expected_exit}, stderr: ${errors}")
  endif()
  if(NOT output STREQUAL expected_output)
    message(FATAL_ERROR "${ARGN}: printed\n${output}\ninstead of\n${expected_output}")
  endif()
  if(NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "${ARGN}: stderr\n${errors}\ninstead of\n${expected_errors}")
  endif()
  message(STATUS "${ARGN}: ${output}${errors}")
endfunction()

run(board 0 "${board_listing}" "" list --json)
# The silent converter tried alone: the board's is held meanwhile, so that
# discovery cannot reach past it.
run(silent+board 0 "${silent_then_board}" "" list --json)
run(silent+board 0 "usb   #0  SCRIPTED0  scripted converter  no TQ-735 answered\nusb   #1  SCRIPTED1  scripted converter  TQ-735: TQ-735 scripted board" "" list)
run(board 1 "" "${refused}" --port COM7 read)
# No board: the converters tried are the driver's, and a port list meant
# for ours is said to be unread, never tried.
run(silent 1 "" "${no_board}" info)
set(ENV{D2XX_PORTS} COM7)
run(silent 1 "" "${no_board}${ports_unread}" info)
run(silent 0 "${silent_listing}" "" list --json)
unset(ENV{D2XX_PORTS})
