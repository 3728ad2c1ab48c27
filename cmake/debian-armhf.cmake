# 32-bit ARM with hardware floating point (armhf): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-armhf.cmake
set(TQ735_CROSS_TRIPLE arm-linux-gnueabihf)
set(TQ735_CROSS_PROCESSOR arm)
set(TQ735_CROSS_DEBIAN_ARCH armhf)
set(TQ735_CROSS_ELF_MACHINE ARM)
set(TQ735_CROSS_QEMU qemu-arm)
# GCC notes at every std::map of JSON that GCC 7.1 changed how such
# arguments are passed: nothing of ours crosses that boundary.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
