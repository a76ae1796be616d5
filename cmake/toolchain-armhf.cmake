# Cross-building for 32-bit ARM (armhf) with Debian's cross compiler and the multiarch :armhf
# development packages; the programs built run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TAVRO_CROSS_TRIPLE arm-linux-gnueabihf)
set(TAVRO_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Large-file interfaces, as 32-bit programs should use them: under qemu-user the 64-bit host
# kernel hands out 64-bit directory offsets and inode numbers, which the 32-bit readdir refuses
# with EOVERFLOW.
# -Wno-psabi: GCC notes each argument (a vector's iterator among them) that it passes otherwise
# since GCC 7.1; that matters only beside code of an older GCC, and all that is linked here, the
# :armhf libraries too, comes from a newer one.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")
