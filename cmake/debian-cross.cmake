# Shared part of the ARM toolchain files; they set TQ735_CROSS_TRIPLE,
# TQ735_CROSS_PROCESSOR, TQ735_CROSS_DEBIAN_ARCH and TQ735_CROSS_QEMU first.
# Debian's cross compiler brings the C library; the other libraries come
# from the sysroot that scripts/install-deps.sh arm unpacks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TQ735_CROSS_PROCESSOR})
# As readelf names the machine, for the checks of the package.
set(TQ735_CROSS_ELF_MACHINE ${TQ735_CROSS_ELF_MACHINE} CACHE INTERNAL "")

set(CMAKE_C_COMPILER ${TQ735_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TQ735_CROSS_TRIPLE}-g++)

set(TQ735_SYSROOT /var/cache/tq735-sysroot/${TQ735_CROSS_DEBIAN_ARCH} CACHE PATH
    "The target's libraries, unpacked from Debian's packages")
if(NOT EXISTS ${TQ735_SYSROOT}/usr/lib/${TQ735_CROSS_TRIPLE})
  message(FATAL_ERROR "No sysroot for ${TQ735_CROSS_DEBIAN_ARCH} at ${TQ735_SYSROOT}: "
                      "run scripts/install-deps.sh arm, or set TQ735_SYSROOT")
endif()

# The sysroot has no Qt and no benchmark library: the window, the monitor
# and the benchmarks are left out unless asked for.
set(TQ735_BUILD_GUI OFF CACHE BOOL "Build the Qt controls and the test window")
set(TQ735_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks")

set(CMAKE_FIND_ROOT_PATH ${TQ735_SYSROOT} /usr/${TQ735_CROSS_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${TQ735_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Headers that differ by architecture (OpenSSL's configuration among them)
# sit in the sysroot's multiarch folder, which the cross compiler does not
# search by itself.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${TQ735_SYSROOT}/usr/include/${TQ735_CROSS_TRIPLE})
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TQ735_SYSROOT}/usr/include/${TQ735_CROSS_TRIPLE})

# pkg-config reads the target's .pc files and puts their paths under the sysroot.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TQ735_SYSROOT}/usr/lib/${TQ735_CROSS_TRIPLE}/pkgconfig:${TQ735_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TQ735_SYSROOT})
set(ENV{PKG_CONFIG_PATH} "")

# The sysroot's libraries need each other (libmosquitto needs libssl and
# libcjson) and are found there, not in the host's folders.
foreach(dir ${TQ735_SYSROOT}/usr/lib/${TQ735_CROSS_TRIPLE} ${TQ735_SYSROOT}/lib/${TQ735_CROSS_TRIPLE})
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${dir}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${dir}")
endforeach()

# Tests and the programs they start run under qemu-user, which finds the
# target's loader and libraries in the sysroot.
find_program(TQ735_QEMU ${TQ735_CROSS_QEMU})
if(TQ735_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ735_QEMU} -L ${TQ735_SYSROOT})
endif()
