# The Debian package: `cpack -G DEB` in the build folder gives
# cellwright_<version>_<arch>.deb, installable with
# `apt-get install ./cellwright_*.deb`. Included last, after every install rule.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_PACKAGE_NAME "cellwright")
set(CPACK_PACKAGE_VENDOR "Vardholm")
set(CPACK_PACKAGE_CONTACT "Vardholm <${CELLWRIGHT_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Cellwright turns every table row of a pasted web page into one line of\n"
    "delimited text (semicolon, tab, pipe or any text), to be copied to the\n"
    "clipboard or saved as a text file. It comes with cellwright-convert, which\n"
    "does the same from the command line.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CELLWRIGHT_HOME_PAGE_URL}")
# The libraries the executables link (Qt 6 Core, Gui, Widgets, the C++
# runtime) are found by dpkg-shlibdeps; what is loaded at run time is named
# here: Qt's platform plugins (the X11 and Wayland connection) and the icon
# theme the icons are installed into.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, hicolor-icon-theme, fonts-liberation2")

include(CPack)
