# Cross-compiling for 32-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-i686-posix). This build is compiled and linked only: running
# 32-bit programs under wine needs wine32 from a multiarch setup.
#
#   cmake -B build/windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64-i686.cmake \
#         -DCELLWRIGHT_BUILD_GUI=OFF -DCELLWRIGHT_BUILD_BENCH=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CELLWRIGHT_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
