# cmake -DEMULATOR=wine -DCLIENT=tq735.exe -P client_vendor_driver.cmake
# tq735.exe in front of the double, which is FTDI's driver to it: `list`
# shows each converter of the driver's device list by its place, and
# whether a TQ-735 answered on it tried alone; --port is refused, saying
# why. Nothing may be left open (the double says so on stderr).
set(board [=[[{"kind":"usb","index":0,"serial":"SCRIPTED0","description":"scripted converter","tq735":true,"info":"TQ-735 scripted board"}]]=])
set(silent_then_board [=[[{"kind":"usb","index":0,"serial":"SCRIPTED0","description":"scripted converter","tq735":false},{"kind":"usb","index":1,"serial":"SCRIPTED1","description":"scripted converter","tq735":true,"info":"TQ-735 scripted board"}]]=])
set(refused "tq735: --port: FTDI's own FTD2XX.DLL is in use, and its driver chooses the converters by USB")

# run(SILENT_FIRST EXIT STDOUT STDERR-START ARGUMENT...)
function(run silent_first expected_exit expected_output expected_errors)
  set(ENV{TQ735_SILENT_CONVERTER_FIRST} ${silent_first})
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
  string(LENGTH "${expected_errors}" length)
  string(SUBSTRING "${errors}" 0 ${length} errors_start)
  if(NOT errors_start STREQUAL expected_errors OR (length EQUAL 0 AND NOT errors STREQUAL ""))
    message(FATAL_ERROR "${ARGN}: stderr\n${errors}\ninstead of\n${expected_errors}")
  endif()
  message(STATUS "${ARGN}: ${output}${errors}")
endfunction()

run(0 0 "${board}" "" list --json)
# The silent converter tried alone: the board's is held meanwhile, so that
# discovery cannot reach past it.
run(1 0 "${silent_then_board}" "" list --json)
run(1 0 "usb   #0  SCRIPTED0  scripted converter  no TQ-735 answered\nusb   #1  SCRIPTED1  scripted converter  TQ-735: TQ-735 scripted board" "" list)
run(0 1 "" "${refused}" --port COM7 read)
