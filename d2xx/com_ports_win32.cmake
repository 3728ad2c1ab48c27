# Our own FTD2XX.DLL for Windows: the D2XX operations over the COM ports
# and network ports named in D2XX_PORTS, for converters without their
# vendor's D2XX driver, for virtual COM ports and for serial ports served
# over TCP (Winsock). It exports the driver's operations by the
# ordinals of ftd2xx.def (and by name), so that the device library binds it
# as it binds the vendor's.
add_library(ftd2xx_com_core STATIC
  deadline.cpp
  line_format.cpp
  receive_queue.cpp
  open_devices.cpp
  com_port_win32.cpp
  com_device_choice_win32.cpp
  com_device_list_win32.cpp
  host_lookup.cpp
  network_address.cpp
  network_port.cpp
  open_problems.cpp
  socket_calls_win32.cpp
  telnet_codec.cpp)
target_include_directories(ftd2xx_com_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ftd2xx_com_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(ftd2xx_com_core PUBLIC ftd2xx_api PRIVATE ws2_32)

# The import library's .def names its exports by ordinal alone; the DLL
# gives them their names too, undecorated as the vendor's are, and adds the
# device choice's calls.
get_property(ftd2xx_def GLOBAL PROPERTY TQ735_FTD2XX_DEF)
file(READ ${ftd2xx_def} ordinals_only)
string(REPLACE "NONAME" "" named "${ordinals_only}")
# The driver's operations by ordinal and name, as the vendor's DLL has them.
set(ftd2xx_named_def ${CMAKE_CURRENT_BINARY_DIR}/ftd2xx_named.def)
file(WRITE ${ftd2xx_named_def} "${named}")
set_property(GLOBAL PROPERTY TQ735_FTD2XX_NAMED_DEF ${ftd2xx_named_def})
set(choice_def ${CMAKE_CURRENT_SOURCE_DIR}/d2xx_choice_win32.def)
file(READ ${choice_def} choice_exports)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  string(REGEX REPLACE "(D2XX_[A-Za-z]+)@[0-9]+" "\\1" choice_exports "${choice_exports}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${choice_def})
set(ftd2xx_dll_def ${CMAKE_CURRENT_BINARY_DIR}/ftd2xx_dll.def)
file(WRITE ${ftd2xx_dll_def} "${named}${choice_exports}")

add_library(ftd2xx_com SHARED ftd2xx.cpp choice_entry_points.cpp ${ftd2xx_dll_def})
target_compile_definitions(ftd2xx_com PRIVATE FTD2XX_BUILDING)
target_link_libraries(ftd2xx_com PRIVATE ftd2xx_com_core)
# A folder of its own: the tests' scripted FTD2XX.DLL lives in bin/.
set(TQ735_COM_PORTS_DIR ${CMAKE_BINARY_DIR}/bin/com-ports CACHE INTERNAL
    "Where FTD2XX.DLL over COM ports is built")
set_target_properties(ftd2xx_com PROPERTIES OUTPUT_NAME FTD2XX PREFIX ""
                      RUNTIME_OUTPUT_DIRECTORY ${TQ735_COM_PORTS_DIR}
                      ARCHIVE_OUTPUT_DIRECTORY ${TQ735_COM_PORTS_DIR})
if(MINGW AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_link_options(ftd2xx_com PRIVATE -Wl,--kill-at)
endif()
