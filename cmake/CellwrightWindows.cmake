# What a Windows build needs beyond the common options: the manifest that
# makes UTF-8 the active code page of every program, the window program's
# resources, and, when it is cross-compiled here with MinGW, CLI11 and
# GoogleTest for the target and wine as the runner of the tests.

enable_language(RC)
set(CELLWRIGHT_WINDOWS_RESOURCES ${PROJECT_SOURCE_DIR}/resources/windows)

# Every program reads and writes its texts through the narrow (A) calls; the
# manifest makes them UTF-8 (Windows 10 1903 and later), the same bytes the
# engine handles on Linux. MSVC embeds a .manifest source by itself; MinGW
# takes it through a resource script.
function(cellwright_embed_manifest target)
    get_target_property(sources ${target} SOURCES)
    if(sources MATCHES "\\.rc(;|$)")
        return() # the target's own resource script carries the manifest
    endif()
    if(MSVC)
        target_sources(${target} PRIVATE ${CELLWRIGHT_WINDOWS_RESOURCES}/cellwright.manifest)
    else()
        target_sources(${target} PRIVATE ${CELLWRIGHT_WINDOWS_RESOURCES}/manifest.rc)
    endif()
endfunction()

# Gives the manifest to every executable made below dir; called once, at the
# end of the top-level CMakeLists.txt, so that no folder has to remember it.
function(cellwright_embed_manifest_everywhere dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            cellwright_embed_manifest(${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        cellwright_embed_manifest_everywhere(${subdir})
    endforeach()
endfunction()

# Makes target a window program (no console) with the icon, the version
# and the manifest.
function(cellwright_windows_program target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    set(CELLWRIGHT_RC_TARGET ${target})
    # Four numbers, the missing ones 0.
    set(CELLWRIGHT_RC_VERSION "")
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(number "${PROJECT_VERSION_${part}}")
        if(number STREQUAL "")
            set(number 0)
        endif()
        list(APPEND CELLWRIGHT_RC_VERSION ${number})
    endforeach()
    list(JOIN CELLWRIGHT_RC_VERSION "," CELLWRIGHT_RC_VERSION)
    if(MSVC)
        set(CELLWRIGHT_RC_MANIFEST "")
        target_sources(${target} PRIVATE ${CELLWRIGHT_WINDOWS_RESOURCES}/cellwright.manifest)
    else()
        set(CELLWRIGHT_RC_MANIFEST
            "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${CELLWRIGHT_WINDOWS_RESOURCES}/cellwright.manifest\"")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${CELLWRIGHT_WINDOWS_RESOURCES}/cellwright.rc.in ${script} @ONLY)
    target_sources(${target} PRIVATE ${script})
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
    return()
endif()

# CLI11 is header-only and its Debian package serves a Windows build as it
# is; but the include folder it names is the build machine's /usr/include,
# whose C headers must never reach MinGW. The headers are reached through a
# folder of their own, and the package's config then finds its target defined.
find_path(CELLWRIGHT_CLI11_HEADERS CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(CELLWRIGHT_CLI11_HEADERS AND NOT TARGET CLI11::CLI11)
    set(cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
    file(MAKE_DIRECTORY ${cli11_include})
    file(CREATE_LINK ${CELLWRIGHT_CLI11_HEADERS}/CLI ${cli11_include}/CLI SYMBOLIC)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 INTERFACE ${cli11_include})
    set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "CLI11's package config")
endif()

# Qt for Windows: Debian has none, so cmake/build-qt-windows.sh builds it
# from Debian's own source package into a cache folder, whose name it prints.
# Its DLLs need the MinGW runtime as DLLs, so the window program's build links
# the runtime that way too (see the windows-gui preset): one C++ runtime in
# the process, and the deploy folder carries it beside Qt's.
if(CELLWRIGHT_BUILD_GUI)
    if(NOT CELLWRIGHT_QT_WINDOWS)
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-qt-windows.sh --print
            OUTPUT_VARIABLE qt_windows OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(CELLWRIGHT_QT_WINDOWS ${qt_windows} CACHE PATH
            "Qt 6 built for 64-bit Windows by cmake/build-qt-windows.sh")
    endif()
    if(NOT EXISTS ${CELLWRIGHT_QT_WINDOWS}/lib/cmake/Qt6/Qt6Config.cmake)
        message(FATAL_ERROR "No Qt for Windows in ${CELLWRIGHT_QT_WINDOWS}: "
                            "run cmake/build-qt-windows.sh first (about half an hour)")
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${CELLWRIGHT_QT_WINDOWS})
    list(PREPEND CMAKE_PREFIX_PATH ${CELLWRIGHT_QT_WINDOWS})
    # moc, uic and rcc come from the build machine's Qt of the same version.
    set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt, for its tools")
    if(NOT QT_HOST_PATH_CMAKE_DIR)
        file(GLOB host_tools LIST_DIRECTORIES true /usr/lib/*/cmake/Qt6CoreTools)
        list(GET host_tools 0 host_tools)
        get_filename_component(host_cmake_dir ${host_tools} DIRECTORY)
        set(QT_HOST_PATH_CMAKE_DIR ${host_cmake_dir} CACHE PATH "The build machine's Qt packages")
    endif()

    set(CELLWRIGHT_MINGW_RUNTIME_DLLS "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
            message(FATAL_ERROR "The MinGW runtime has no ${dll}")
        endif()
        get_filename_component(dll_path ${dll_path} REALPATH)
        list(APPEND CELLWRIGHT_MINGW_RUNTIME_DLLS ${dll_path})
    endforeach()
endif()

if(NOT CELLWRIGHT_BUILD_TESTS)
    return()
endif()

include(CellwrightGoogleTestSource)

# The tests run under wine, in a prefix of this build's own, never in the
# user's ~/.wine. 64-bit only: a 32-bit build would need wine32 from a
# multiarch setup.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(CELLWRIGHT_WINE wine)
endif()
# The tests are listed when CTest runs them, not while building, so that a
# build that cannot run them (the 32-bit one) still builds.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
if(CELLWRIGHT_WINE)
    # One program (CTest passes the emulator on as one word when it lists the
    # tests) that runs the tests in this build's prefix.
    set(CELLWRIGHT_WINE_RUNNER ${CMAKE_BINARY_DIR}/run-under-wine)
    # The window program's build: its programs find Qt's DLLs and the
    # runtime's where they were built (Qt finds its plugins beside its DLLs).
    set(CELLWRIGHT_WINE_ENVIRONMENT "")
    if(CELLWRIGHT_BUILD_GUI)
        set(dll_dirs ${CELLWRIGHT_QT_WINDOWS}/bin)
        foreach(dll IN LISTS CELLWRIGHT_MINGW_RUNTIME_DLLS)
            get_filename_component(dll_dir ${dll} DIRECTORY)
            list(APPEND dll_dirs ${dll_dir})
        endforeach()
        list(REMOVE_DUPLICATES dll_dirs)
        list(TRANSFORM dll_dirs PREPEND "Z:")
        list(JOIN dll_dirs ";" wine_path)
        string(REPLACE "/" "\\" wine_path "${wine_path}")
        set(CELLWRIGHT_WINE_ENVIRONMENT "WINEPATH='${wine_path}'\nexport WINEPATH\n")
    endif()
    file(CONFIGURE OUTPUT ${CELLWRIGHT_WINE_RUNNER} @ONLY CONTENT [[
#!/bin/sh
@CELLWRIGHT_WINE_ENVIRONMENT@exec sh '@PROJECT_SOURCE_DIR@/cmake/run-under-wine.sh' '@CMAKE_BINARY_DIR@/wineprefix' "$@"
]])
    file(CHMOD ${CELLWRIGHT_WINE_RUNNER} FILE_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CELLWRIGHT_WINE_RUNNER})

    # Making the prefix, and starting wine at all, take longer than CTest
    # waits for a test executable to list its tests. The prefix is made while
    # building, and wine is started each time CTest reads the tests.
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/wineprefix/.cellwright-ready
        COMMAND ${CELLWRIGHT_WINE_RUNNER} --prepare
        COMMENT "Making the wine prefix for the tests")
    add_custom_target(wineprefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wineprefix/.cellwright-ready)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/start-wine.cmake @ONLY CONTENT [[
execute_process(COMMAND "@CELLWRIGHT_WINE_RUNNER@" --prepare)
]])
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/start-wine.cmake)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    message(WARNING "No wine: the tests are built but cannot run here.")
else()
    message(STATUS "A 32-bit build: the tests are built, not run.")
endif()
