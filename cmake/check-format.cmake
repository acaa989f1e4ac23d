# Fails when a C++ source drifts from the committed .clang-format.
#
#   cmake -DSOURCE_DIR=<folder> -DCLANG_FORMAT=<clang-format> -P cmake/check-format.cmake
#
# Reads every .cpp and .h under SOURCE_DIR's code folders (a data/ folder
# within them holds test input, not code) and has clang-format report each
# change it would make. The format is the one Debian's clang-format 14 makes
# (cmake/install-dependencies.sh installs it); other versions break lines a
# little differently.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "check-format: pass -DSOURCE_DIR=<folder>")
endif()
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
    message(FATAL_ERROR "check-format: clang-format was not found; "
                        "cmake/install-dependencies.sh installs it")
endif()

set(folders app bench core engine fileoutput fuzz services settings tests ui)
set(sources "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
        "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(FILTER found EXCLUDE REGEX "/data/")
    list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "check-format: no sources under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${sources}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "check-format: the files above drift from .clang-format; "
                        "run clang-format -i on them")
endif()
message(STATUS "check-format: ${count} files follow .clang-format")
