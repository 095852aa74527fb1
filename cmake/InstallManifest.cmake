# The installer's manifest of the game's disc is data of the product, not of this repository,
# so it is a build input: TARVEX_INSTALL_MANIFEST names a listing in sha1sum's form, one line
# per file of the disc, its path relative to the game folder. The table made from it goes into
# the installer; without one the table is empty and the program says it can't install the
# game's data. Lines are checked here, since their paths become paths under the game folder.
set(TARVEX_INSTALL_MANIFEST "" CACHE FILEPATH "sha1sum listing of the game disc's files, built into the installer")

function(tarvex_manifest_line_error file number line reason)
    message(FATAL_ERROR "TARVEX_INSTALL_MANIFEST: line ${number} of ${file} ${reason}:\n${line}")
endfunction()

# Appends the C++ row of one line to the variable named by rows_var; empty lines are passed over.
function(tarvex_manifest_row file number line rows_var)
    string(REGEX REPLACE "\r$" "" line "${line}")
    if(line STREQUAL "")
        return()
    endif()
    string(REPEAT "[0-9a-f]" 40 digest)
    if(NOT line MATCHES "^${digest}  (.+)$")
        tarvex_manifest_line_error("${file}" ${number} "${line}"
            "is not 40 lower-case hexadecimal digits, two blanks and a path")
    endif()
    set(path "${CMAKE_MATCH_1}")
    if(path MATCHES "[^!-~]" OR path MATCHES "[\"\\\\]")
        tarvex_manifest_line_error("${file}" ${number} "${line}"
            "has a path with a blank, a backslash, a double quote or a byte outside printable ASCII")
    endif()
    if(path MATCHES "^/" OR path MATCHES "/$" OR path MATCHES "//" OR path MATCHES "(^|/)\\.\\.?(/|$)")
        tarvex_manifest_line_error("${file}" ${number} "${line}"
            "has a path that doesn't stay inside the game folder (absolute, empty, \".\" or \"..\" components)")
    endif()
    set(${rows_var} "${${rows_var}}    \"${line}\",\n" PARENT_SCOPE)
endfunction()

# The rows of the listing, read line by line without CMake lists (paths may hold ";" or "[").
function(tarvex_manifest_rows file rows_var count_var)
    file(READ "${file}" content)
    set(rows "")
    set(number 0)
    while(NOT content STREQUAL "")
        math(EXPR number "${number} + 1")
        string(FIND "${content}" "\n" end)
        if(end EQUAL -1)
            set(line "${content}")
            set(content "")
        else()
            string(SUBSTRING "${content}" 0 ${end} line)
            math(EXPR next "${end} + 1")
            string(SUBSTRING "${content}" ${next} -1 content)
        endif()
        tarvex_manifest_row("${file}" ${number} "${line}" rows)
    endwhile()
    string(REGEX MATCHALL "\n" newlines "${rows}")
    list(LENGTH newlines count)
    if(count EQUAL 0)
        message(FATAL_ERROR "TARVEX_INSTALL_MANIFEST: ${file} lists no file")
    endif()
    set(${rows_var} "${rows}" PARENT_SCOPE)
    set(${count_var} ${count} PARENT_SCOPE)
endfunction()

# Adds the generated table InstallManifest to the target.
function(tarvex_install_manifest target)
    set(rows "")
    if(TARVEX_INSTALL_MANIFEST)
        get_filename_component(file "${TARVEX_INSTALL_MANIFEST}" ABSOLUTE)
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
            message(FATAL_ERROR "TARVEX_INSTALL_MANIFEST: ${file} is not there")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
        tarvex_manifest_rows("${file}" rows count)
        message(STATUS "Installer manifest: ${count} files from ${file}")
    else()
        message(STATUS "Installer manifest: none (set TARVEX_INSTALL_MANIFEST); this build can't install the game's data")
    endif()

    set(output ${CMAKE_CURRENT_BINARY_DIR}/VoInstallManifest.cpp)
    file(WRITE ${output}.new "// Made by the build from TARVEX_INSTALL_MANIFEST.\n#include \"Run/VoInstall.h\"\n\n"
        "const char* const InstallManifest[] = {\n${rows}    nullptr,\n};\n")
    configure_file(${output}.new ${output} COPYONLY)
    target_sources(${target} PRIVATE ${output})
endfunction()
