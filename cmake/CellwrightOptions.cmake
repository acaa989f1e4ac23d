# One place for the compile options every target of the project shares.
add_library(cellwright_options INTERFACE)
add_library(Cellwright::options ALIAS cellwright_options)

target_compile_features(cellwright_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(cellwright_options INTERFACE -Wall -Wextra -Wpedantic)
endif()

# Qt's safety switches: no silent conversions from char*, no connections
# without a context object, and cheap string concatenation.
target_compile_definitions(cellwright_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_USE_QSTRINGBUILDER)

# <windows.h> without the parts the program never uses, and without its min
# and max macros, which break std::min, std::max and numeric_limits.
if(WIN32)
    target_compile_definitions(cellwright_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
