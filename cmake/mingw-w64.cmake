# Shared part of the mingw-w64 toolchain files; they set TQ735_MINGW_TRIPLE
# and TQ735_MINGW_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TQ735_MINGW_PROCESSOR})

# The posix flavour brings std::thread and std::mutex, which the tests use.
set(CMAKE_C_COMPILER ${TQ735_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ735_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ735_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${TQ735_MINGW_TRIPLE}-dlltool)
set(CMAKE_OBJDUMP ${TQ735_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TQ735_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthreads go inside each program and library, so
# that no mingw runtime DLL has to travel with them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
