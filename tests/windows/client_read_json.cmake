# cmake -DEMULATOR=wine -DCLIENT=tq735.exe -P client_read_json.cmake
# `tq735 read --json` against the double's fixed board: exit 0, nothing on
# stderr (where the double tells of a board left open), and exactly the
# board's values on stdout.
set(expected [[{"info":"TQ-735 scripted board","temperatures":{"th1":21,"th2":22,"th3":23,"th4":140},"state":1,"fan":{"on":true,"t_on":40,"t_off":35},"alarm":{"on":false,"t_on":60,"t_off":55},"outputs":{"value":65,"OUT1":true,"OUT2":false,"OUT3":false,"OUT4":false,"OUT5":false,"OUT6":false,"ENABLE":true}}]])
execute_process(COMMAND ${EMULATOR} ${CLIENT} read --json
                INPUT_FILE ${CMAKE_CURRENT_LIST_FILE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                TIMEOUT 60)
string(REGEX REPLACE "\r?\n$" "" output "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "exit ${result}, stderr: ${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "stderr: ${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "printed\n${output}\ninstead of\n${expected}")
endif()
