# The part the MinGW-w64 toolchain files share; they set
# CELLWRIGHT_MINGW_TRIPLET first.
# The posix thread model: GoogleTest needs std::mutex, which GCC 12 offers
# MinGW only with it (winpthreads, linked in statically).
set(CMAKE_C_COMPILER ${CELLWRIGHT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CELLWRIGHT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CELLWRIGHT_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW tree only, never from the
# build machine's /usr; programs (windres, wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CELLWRIGHT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes are linked in, so a program is one .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
