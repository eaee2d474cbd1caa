# arm64-toolchain.cmake: cross-builds for Debian arm64 with Debian's aarch64-linux-gnu compilers
# (crossbuild-essential-arm64) against Debian's own arm64 libraries unpacked in a folder
# (scripts/arm64-sysroot.sh makes it):
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-toolchain.cmake -DVEXLORN_SYSROOT=DIR ...
#
# The build's own programs (the asset generator, the tests) run under qemu-aarch64-static in
# that folder, so the assets are made, and the tests run, by arm64 code.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# CMake reads this file again for each of its own test projects, which see only the
# environment: the folder is handed on there.
if(NOT VEXLORN_SYSROOT)
  set(VEXLORN_SYSROOT $ENV{VEXLORN_SYSROOT})
endif()
set(ENV{VEXLORN_SYSROOT} ${VEXLORN_SYSROOT})
if(NOT IS_ABSOLUTE "${VEXLORN_SYSROOT}" OR NOT IS_DIRECTORY "${VEXLORN_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "VEXLORN_SYSROOT must name the arm64 libraries' folder (got '${VEXLORN_SYSROOT}')")
endif()
set(CMAKE_SYSROOT ${VEXLORN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${VEXLORN_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the arm64 libraries' own .pc files and prefixes their paths with the folder.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VEXLORN_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${VEXLORN_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VEXLORN_SYSROOT}/usr/share/pkgconfig")

find_program(VEXLORN_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VEXLORN_QEMU} -L ${VEXLORN_SYSROOT})
