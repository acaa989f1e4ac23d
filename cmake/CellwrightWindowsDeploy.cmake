# The window program's folder for a Windows machine with nothing installed,
# and the portable zip of it:
#
#     cmake --build --preset windows-gui --target deploy        # build/windows-gui/deploy/Cellwright
#     cmake --build --preset windows-gui --target portable-zip  # build/windows-gui/Cellwright-<version>-x64-portable.zip
#
# The folder holds the two programs, the help document, Qt's DLLs with the
# platform and style plugins Qt loads from beside the program, the MinGW
# runtime's DLLs, and the licence texts that Qt's LGPL and the runtime ask for.

set(CELLWRIGHT_DEPLOY_DIR ${CMAKE_BINARY_DIR}/deploy/Cellwright)
set(deploy ${CELLWRIGHT_DEPLOY_DIR})
set(qt ${CELLWRIGHT_QT_WINDOWS})

set(qt_dlls ${qt}/bin/Qt6Core.dll ${qt}/bin/Qt6Gui.dll ${qt}/bin/Qt6Widgets.dll)
file(GLOB qt_licences ${qt}/licenses/*)

# Part of every build, so that the tests run the program as it is shipped;
# made afresh whenever a program or a shipped file changes.
set(deploy_stamp ${CMAKE_BINARY_DIR}/deploy/.cellwright-deployed)
add_custom_command(OUTPUT ${deploy_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${deploy}
    COMMAND ${CMAKE_COMMAND} -E make_directory
        ${deploy}/platforms ${deploy}/styles ${deploy}/licenses/qt ${deploy}/licenses/mingw-w64
    COMMAND ${CMAKE_COMMAND} -E copy
        $<TARGET_FILE:cellwright> $<TARGET_FILE:cellwright-convert>
        ${PROJECT_SOURCE_DIR}/resources/Cellwright.html
        ${qt_dlls} ${CELLWRIGHT_MINGW_RUNTIME_DLLS}
        ${deploy}
    COMMAND ${CMAKE_COMMAND} -E copy ${qt}/plugins/platforms/qwindows.dll ${deploy}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy ${qt}/plugins/styles/qwindowsvistastyle.dll ${deploy}/styles
    COMMAND ${CMAKE_COMMAND} -E copy ${qt_licences} ${deploy}/licenses/qt
    COMMAND ${CMAKE_COMMAND} -E copy
        /usr/share/doc/gcc-mingw-w64-base/copyright ${deploy}/licenses/mingw-w64/gcc-runtime.txt
    COMMAND ${CMAKE_COMMAND} -E copy
        /usr/share/doc/mingw-w64-common/copyright ${deploy}/licenses/mingw-w64/mingw-w64-and-winpthreads.txt
    COMMAND ${CMAKE_COMMAND} -E copy
        ${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY.txt ${deploy}/licenses
    COMMAND ${CMAKE_COMMAND} -E touch ${deploy_stamp}
    DEPENDS cellwright cellwright-convert
        ${PROJECT_SOURCE_DIR}/resources/Cellwright.html
        ${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY.txt
    COMMENT "Putting the window program and what it needs into ${deploy}"
    VERBATIM)
add_custom_target(deploy ALL DEPENDS ${deploy_stamp})

set(CELLWRIGHT_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/Cellwright-${PROJECT_VERSION}-x64-portable.zip)
add_custom_target(portable-zip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CELLWRIGHT_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${CELLWRIGHT_PORTABLE_ZIP} --format=zip Cellwright
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/deploy
    DEPENDS deploy
    COMMENT "Zipping the deploy folder into ${CELLWRIGHT_PORTABLE_ZIP}"
    VERBATIM)
