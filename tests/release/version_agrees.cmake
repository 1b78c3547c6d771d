# Checks that the program and its man page carry the project's version:
# the title row of a plain run shows "V<version>" in columns 76-79, and the
# man page's header names "tileswap <version>".
# cmake -DPROGRAM=... [-DEMULATOR=...] -DVERSION=... -DMAN_PAGE=... -P version_agrees.cmake

# A plain run (output and input not a terminal) that shows the usage; the
# end of the input is the key that ends it.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} "?"
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the usage run ended with ${status}:\n${output}")
endif()
string(REPLACE "\r" "" output "${output}")
string(REGEX MATCH "^[^\n]*" title "${output}")
string(LENGTH "${title}" title_length)
set(expected "V${VERSION}")
if(title_length LESS 79)
  message(FATAL_ERROR "the title row is shorter than 79 columns: \"${title}\"")
endif()
string(SUBSTRING "${title}" 75 4 shown)
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "the title shows \"${shown}\" in columns 76-79, not \"${expected}\": \"${title}\"")
endif()

file(STRINGS ${MAN_PAGE} header REGEX "^\\.TH ")
if(NOT header MATCHES "\"tileswap ${VERSION}\"")
  message(FATAL_ERROR "the man page's header does not name tileswap ${VERSION}: ${header}")
endif()
message(STATUS "title and man page carry version ${VERSION}")
