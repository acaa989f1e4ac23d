# The addresses the program hands to the desktop: build settings, so that a
# distributor sets the real ones without touching the code. The defaults are
# placeholders under the reserved "example" domain.
set(CELLWRIGHT_HOME_PAGE_URL "${PROJECT_HOMEPAGE_URL}" CACHE STRING
    "The product's home page: a bare site address without a path (homePageURL)")
set(CELLWRIGHT_ORDER_PAGE_URL "https://www.vardholm.example/order?product=cellwright" CACHE STRING
    "The page that takes donations for the program, its query naming the product (orderPageURL)")
set(CELLWRIGHT_CONTACT_EMAIL "cellwright@vardholm.example" CACHE STRING
    "The author's contact e-mail address, without mailto: (contactEmail)")

# The values end up in C++ string literals and XML: refuse what would break them
# (an "&" is fine: the metainfo escapes it).
foreach(setting CELLWRIGHT_HOME_PAGE_URL CELLWRIGHT_ORDER_PAGE_URL CELLWRIGHT_CONTACT_EMAIL)
    if("${${setting}}" STREQUAL "" OR "${${setting}}" MATCHES "[\"\\\\<>\n ]")
        message(FATAL_ERROR "${setting} must be a non-empty address without blanks, quotes, "
                            "backslashes, < or >: \"${${setting}}\"")
    endif()
endforeach()

# The name the desktop knows the program by: the .desktop file, the icons and
# the AppStream metainfo are all named after it.
set(CELLWRIGHT_APP_ID "example.vardholm.Cellwright")
