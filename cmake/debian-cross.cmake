# What both ARM toolchains share: Debian's cross compiler for TAVRO_CROSS_TRIPLE, the multiarch
# :ARCH development packages, and qemu-user to run what is built, when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAVRO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAVRO_CROSS_TRIPLE}-g++)
# Multiarch: the ARM libraries live in /usr/lib/TRIPLE beside the build machine's, and their
# CMake packages below it.
set(CMAKE_LIBRARY_ARCHITECTURE ${TAVRO_CROSS_TRIPLE})

# pkg-config must see the ARM .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TAVRO_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The ARM dynamic loader comes with libc6:ARCH at its usual place, so qemu needs no prefix. The
# tests run under it; a build without them (scripts/package.sh) needs no emulator.
find_program(TAVRO_QEMU ${TAVRO_QEMU_NAME})
if(TAVRO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRO_QEMU})
endif()
