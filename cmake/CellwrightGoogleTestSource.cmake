# GoogleTest from Debian's source package (googletest), compiled by the cross
# compiler, for the builds whose target has no GoogleTest libraries here.
# Its build names the targets GTest::gtest, GTest::gtest_main and so on, as
# find_package(GTest) does.
set(CELLWRIGHT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources (Debian's googletest package), built for the target")
if(NOT EXISTS ${CELLWRIGHT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${CELLWRIGHT_GOOGLETEST_SOURCE}: "
                        "install Debian's googletest package or set CELLWRIGHT_GOOGLETEST_SOURCE")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CELLWRIGHT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
