# What a Linux installation carries beside the programs: the manual pages, the
# converter's bash completion, and the copyright and changelog files Debian
# expects in share/doc/cellwright/. `cmake --install` and the Debian package
# install the same files.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(docs_source ${PROJECT_SOURCE_DIR}/resources)
set(docs_binary ${PROJECT_BINARY_DIR}/docs)
set(docs_outputs "")

# The changelog's newest entry names the release: its version must be the
# project's, so that a new version cannot ship with an old changelog, and its
# date is the date the manual pages carry (a build date would make every
# build's pages differ).
file(STRINGS ${docs_source}/debian/changelog.in changelog_lines)
list(GET changelog_lines 0 changelog_heading)
if(NOT changelog_heading MATCHES "^cellwright \\(([^)]+)\\)")
    message(FATAL_ERROR "resources/debian/changelog.in does not start with a cellwright entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "resources/debian/changelog.in: the newest entry is for version "
                        "${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: add an entry")
endif()
list(FILTER changelog_lines INCLUDE REGEX "^ -- .*>  ")
list(GET changelog_lines 0 changelog_trailer)
string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
    OUTPUT_VARIABLE CELLWRIGHT_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d @${CELLWRIGHT_RELEASE_EPOCH} "+%B %Y"
    OUTPUT_VARIABLE CELLWRIGHT_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

# gzip -9n, as Debian wants: smallest, and without a name or time stamp that
# would make two builds differ.
function(cellwright_gzip_for_install file)
    add_custom_command(OUTPUT ${file}.gz
        COMMAND gzip -9nkf ${file}
        DEPENDS ${file}
        VERBATIM)
    set(docs_outputs ${docs_outputs} ${file}.gz PARENT_SCOPE)
endfunction()

configure_file(${docs_source}/debian/changelog.in ${docs_binary}/changelog @ONLY)
cellwright_gzip_for_install(${docs_binary}/changelog)
configure_file(${docs_source}/debian/copyright.in ${docs_binary}/copyright @ONLY)
install(FILES ${docs_binary}/copyright ${docs_binary}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cellwright)

# The window program takes no options, so its page is written by hand.
if(TARGET cellwright)
    configure_file(${docs_source}/man/cellwright.1.in ${docs_binary}/cellwright.1 @ONLY)
    cellwright_gzip_for_install(${docs_binary}/cellwright.1)
    install(FILES ${docs_binary}/cellwright.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The converter's page is made from its own --help and --version, so it
# cannot tell of options the program does not have; the include file adds
# the sections a help text does not hold. A cross-compiled converter cannot
# be run here to ask, so such builds go without the page.
if(NOT CMAKE_CROSSCOMPILING)
    find_program(HELP2MAN help2man REQUIRED)
    set(converter_page ${docs_binary}/cellwright-convert.1)
    add_custom_command(OUTPUT ${converter_page}
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C SOURCE_DATE_EPOCH=${CELLWRIGHT_RELEASE_EPOCH}
                ${HELP2MAN} --include=${docs_source}/man/cellwright-convert.h2m
                --output=${converter_page} $<TARGET_FILE:cellwright-convert>
        DEPENDS cellwright-convert ${docs_source}/man/cellwright-convert.h2m
        VERBATIM)
    cellwright_gzip_for_install(${converter_page})
    install(FILES ${converter_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${docs_source}/completion/cellwright-convert
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

add_custom_target(cellwright_docs ALL DEPENDS ${docs_outputs})
