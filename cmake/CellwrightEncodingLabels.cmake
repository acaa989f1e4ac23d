# The labels a page may give its character set, and the encoding each one
# names, as browsers know them: read from services/encodings.json (the
# WHATWG Encoding Standard's table, kept as published) into a C++ table of
# {label, name} pairs that a source file includes inside an array.
function(cellwright_encoding_label_table json output)
    file(READ "${json}" table)
    set(rows "")
    string(JSON headingCount LENGTH "${table}")
    math(EXPR lastHeading "${headingCount} - 1")
    foreach(heading RANGE ${lastHeading})
        string(JSON encodingCount LENGTH "${table}" ${heading} encodings)
        math(EXPR lastEncoding "${encodingCount} - 1")
        foreach(encoding RANGE ${lastEncoding})
            string(JSON name GET "${table}" ${heading} encodings ${encoding} name)
            string(JSON labelCount LENGTH "${table}" ${heading} encodings ${encoding} labels)
            math(EXPR lastLabel "${labelCount} - 1")
            foreach(label RANGE ${lastLabel})
                string(JSON text GET "${table}" ${heading} encodings ${encoding} labels ${label})
                if(NOT text MATCHES "^[a-z0-9._:-]+$")
                    message(FATAL_ERROR "${json}: unexpected label '${text}'")
                endif()
                string(APPEND rows "    {\"${text}\", \"${name}\"},\n")
            endforeach()
        endforeach()
    endforeach()
    file(CONFIGURE OUTPUT "${output}"
        CONTENT "// Made by CMake from encodings.json; edit that file instead.\n${rows}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${json}")
endfunction()
