# Fails when a source file includes a header of a layer above its own.
#
#   cmake -DSOURCE_DIR=<folder holding the layers> -P cmake/check-layers.cmake
#
# Every library exports the whole source root as its include folder, so the
# compiler alone would let settings/ include services/. This check reads
# every #include "layer/..." of every layer folder and compares it with the
# layers below that folder. Includes without a folder (the same folder,
# generated files such as ui_mainform.h) are the layer's own.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "check-layers: pass -DSOURCE_DIR=<folder>")
endif()

# Each layer and the layers it may include, itself among them. The order
# from the bottom: core; then engine beside fileoutput; settings on
# fileoutput; services; ui; the program's entries in app/.
set(allowed_core core)
set(allowed_engine core engine)
set(allowed_fileoutput core fileoutput)
set(allowed_settings core fileoutput settings)
set(allowed_services core engine fileoutput settings services)
set(allowed_ui core engine fileoutput settings services ui)
set(allowed_app core engine fileoutput settings services ui app)
set(layers core engine fileoutput settings services ui app)

set(violations "")
set(checked 0)
foreach(layer IN LISTS layers)
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${layer}")
        continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
        "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.in")
    foreach(source IN LISTS sources)
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
            if(NOT target IN_LIST allowed_${layer})
                string(STRIP "${line}" line)
                list(JOIN allowed_${layer} ", " may)
                list(APPEND violations "${source}: ${line} (${layer}/ may include only ${may})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "check-layers: no layer folder under ${SOURCE_DIR}")
endif()
if(violations)
    foreach(violation IN LISTS violations)
        message(NOTICE "${violation}")
    endforeach()
    message(FATAL_ERROR "An include runs up a layer (listed above).")
endif()
message(STATUS "check-layers: ${checked} files, every include within its layers")
