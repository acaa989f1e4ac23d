# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The C and C++ runtimes come from the cross
# toolchain's tree (/usr/aarch64-linux-gnu); Qt, for the window program, from
# Debian's multiarch arm64 packages (/usr/lib/aarch64-linux-gnu), with moc,
# uic and rcc from the build machine's Qt. The programs run here under
# qemu-aarch64 (see cmake/CellwrightArm64.cmake).
#
#   cmake --preset linux-arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The multiarch folders: <prefix>/lib/aarch64-linux-gnu and its cmake/
# packages are searched, never the build machine's x86_64-linux-gnu ones.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# CTest runs the tests, and lists the GoogleTest ones, through qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-qemu.sh)
