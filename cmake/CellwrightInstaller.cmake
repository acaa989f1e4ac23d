# The Windows installer, Cellwright-<version>-x64.msi in the build folder,
# made by wixl (Debian's wixl package) from everything the deploy target put
# into deploy/Cellwright: `cmake --build --preset windows-gui --target msi`,
# and part of the default build. Included last, when cross-compiling for
# Windows; a build without the window program has no deploy target and no
# installer.
if(NOT TARGET deploy)
    return()
endif()
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    message(STATUS "A 32-bit build: no installer (it installs into the 64-bit Program Files)")
    return()
endif()
# make-msi.sh runs them from the PATH; they are looked for here so that a
# machine without them still builds everything else.
find_program(CELLWRIGHT_WIXL wixl)
find_program(CELLWRIGHT_WIXL_HEAT wixl-heat)
if(NOT CELLWRIGHT_WIXL OR NOT CELLWRIGHT_WIXL_HEAT)
    message(STATUS "No wixl: no installer (cmake/install-dependencies.sh --windows installs it)")
    return()
endif()

set(CELLWRIGHT_MSI ${CMAKE_BINARY_DIR}/Cellwright-${PROJECT_VERSION}-x64.msi)
# Always run: the script knows the deployed files and does nothing when the
# installer was made from the same ones.
add_custom_target(msi ALL
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/make-msi.sh
            ${CELLWRIGHT_DEPLOY_DIR} ${PROJECT_VERSION} ${CELLWRIGHT_HOME_PAGE_URL} ${CELLWRIGHT_MSI}
    BYPRODUCTS ${CELLWRIGHT_MSI}
    COMMENT "Making the installer Cellwright-${PROJECT_VERSION}-x64.msi"
    VERBATIM)
add_dependencies(msi deploy)

if(NOT (CELLWRIGHT_BUILD_TESTS AND CELLWRIGHT_WINE))
    return()
endif()
# Each scenario in a wine prefix of its own, made afresh in
# installer-tests/<scenario>; 77 means that all passed but the window program
# could not be started (no tests/wine/window-smoke.sh).
function(cellwright_add_installer_test name scenario)
    add_test(NAME ${name}
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine/installer.sh ${scenario}
                ${CMAKE_BINARY_DIR}/installer-tests/${scenario} ${CELLWRIGHT_MSI}
                ${PROJECT_VERSION} ${CELLWRIGHT_DEPLOY_DIR} ${CELLWRIGHT_HOME_PAGE_URL})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS installer)
endfunction()
cellwright_add_installer_test(wine.InstallerInstallRemove install-remove)
# It starts the window program on an X server of its own, as the other
# tests of the window program do, one at a time.
set_tests_properties(wine.InstallerInstallRemove PROPERTIES RUN_SERIAL TRUE)
cellwright_add_installer_test(wine.InstallerUpgrade upgrade)
