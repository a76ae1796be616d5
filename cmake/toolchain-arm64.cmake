# Cross-building for 64-bit ARM (arm64) with Debian's cross compiler and the multiarch :arm64
# development packages; the programs built run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVRO_CROSS_TRIPLE aarch64-linux-gnu)
set(TAVRO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
