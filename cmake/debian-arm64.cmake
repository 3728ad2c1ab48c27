# 64-bit ARM (arm64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/debian-arm64.cmake
set(TQ735_CROSS_TRIPLE aarch64-linux-gnu)
set(TQ735_CROSS_PROCESSOR aarch64)
set(TQ735_CROSS_DEBIAN_ARCH arm64)
set(TQ735_CROSS_ELF_MACHINE AArch64)
set(TQ735_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
