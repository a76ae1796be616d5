# Cross-building for 32-bit ARM (armhf) with Debian's cross compiler and the multiarch :armhf
# development packages; the programs built run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(TAVRO_ARMHF_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${TAVRO_ARMHF_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAVRO_ARMHF_TRIPLE}-g++)
# Multiarch: the armhf libraries live in /usr/lib/arm-linux-gnueabihf beside the build
# machine's, and their CMake packages below it.
set(CMAKE_LIBRARY_ARCHITECTURE ${TAVRO_ARMHF_TRIPLE})

# Large-file interfaces, as 32-bit programs should use them: under qemu-user the 64-bit host
# kernel hands out 64-bit directory offsets and inode numbers, which the 32-bit readdir refuses
# with EOVERFLOW.
# -Wno-psabi: GCC notes each argument (a vector's iterator among them) that it passes otherwise
# since GCC 7.1; that matters only beside code of an older GCC, and all that is linked here, the
# :armhf libraries too, comes from a newer one.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -Wno-psabi")

# pkg-config must see the armhf .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TAVRO_ARMHF_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The ARM dynamic loader comes with libc6:armhf at its usual place, so qemu needs no prefix.
find_program(TAVRO_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRO_QEMU_ARM})
