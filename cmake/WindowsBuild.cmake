# What a Windows build needs beyond the Linux one. A cross build from Debian
# takes GoogleTest from its sources and the header-only libraries from the
# build machine, and leaves out the window: Debian has no Qt for mingw.
if(MSVC AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  # cl would decorate the __stdcall exports (_TQ735_GetTemp@20).
  message(FATAL_ERROR "32-bit TQ735usb.dll is built with mingw-w64 (cmake/mingw-w64-i686.cmake)")
endif()
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
if(CMAKE_VERSION VERSION_LESS 3.25)
  message(FATAL_ERROR "A cross build needs CMake 3.25 or later (package redirects, SYSTEM subdirectories)")
endif()

set(TQ735_BUILD_GUI OFF CACHE BOOL "Build the Qt controls and the test window" FORCE)
set(TQ735_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# Only these headers go on the cross compiler's path, not the rest of the
# build machine's /usr/include.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(dir CLI nlohmann)
  if(NOT EXISTS ${host_headers}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${host_headers}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(tq735_host_headers INTERFACE)
target_include_directories(tq735_host_headers SYSTEM INTERFACE ${host_headers})
add_library(CLI11::CLI11 ALIAS tq735_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS tq735_host_headers)
# find_package looks here first, and finds the targets above.
foreach(package cli11 nlohmann_json)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${package}-config.cmake
       "# The headers from the build machine, set up in WindowsBuild.cmake\n")
endforeach()

if(TQ735_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
