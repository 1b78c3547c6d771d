# The layer check refuses an include or a link that points up or sideways,
# naming it, and lets one that points down pass. Run with
#   cmake -DCHECKER=<check_layers.cmake> -DWORK_DIR=<folder> -P layer_check_test.cmake

# Checks a tree of `files` (path=text pairs, "|" between) with `links`, and
# fails the test unless the check passes (`expect` PASS) or fails naming
# `expect`.
function(expect_check name files links expect)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  string(REPLACE "|" ";" files "${files}")
  foreach(entry IN LISTS files)
    string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${entry}")
    file(WRITE ${tree}/${CMAKE_MATCH_1} "${CMAKE_MATCH_2}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLINKS=${links}
                          -DSTAMP=${tree}.checked -P ${CHECKER}
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\n]+" " " output "${output}")
  if(expect STREQUAL "PASS")
    if(NOT result EQUAL 0 OR NOT EXISTS ${tree}.checked)
      message(FATAL_ERROR "${name}: the check refused a tree whose layers point down:${output}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "${name}: the check passed what it must refuse: ${expect}")
  elseif(NOT output MATCHES "${expect}")
    message(FATAL_ERROR "${name}: the check did not name \"${expect}\":${output}")
  endif()
endfunction()

set(down "front/run.cpp=#include \"patch/operations.h\"\n#include <vector>"
         "patch/copy.cpp=#include \"services/files/file_channels.h\""
         "services/files/channels.cpp=#include \"services/fatal/run_end.h\"\n#include \"names.h\""
         "services/files/names.h=#pragma once"
         "main.cpp=#include \"front/run.h\"")
list(JOIN down "|" down)
expect_check(down "${down}"
             "tileswap=tileswap_front|tileswap_patch=tileswap_files,tileswap_fatal,tileswap_warnings"
             PASS)

expect_check(include_up "services/files/channels.cpp=#include \"patch/patch_region.h\"" ""
             "services/files/channels.cpp \\(tileswap_files, layer 2\\) includes patch/patch_region.h")
expect_check(include_sideways "services/clock/text.h=  #  include \"services/console/screen.h\"" ""
             "includes services/console/screen.h \\(tileswap_console, layer 2\\)")
expect_check(base_includes_a_service "services/fatal/run_end.h=#include \"services/files/x.h\"" ""
             "services/fatal/run_end.h \\(tileswap_fatal, layer 1\\)")
expect_check(library_includes_the_program "patch/copy.cpp=#include \"main.h\"" ""
             "includes main.h \\(tileswap, layer 5\\)")
expect_check(link_up "" "tileswap_files=tileswap_fatal|tileswap_console=tileswap_front"
             "tileswap_console \\(layer 2\\) links tileswap_front \\(layer 4\\)")
expect_check(link_sideways "" "tileswap_clock=tileswap_console"
             "tileswap_clock \\(layer 2\\) links tileswap_console")

# The adapters' folders: their own files include them, nothing else does.
set(adapters "services/console/posix/sink.cpp=#include \"services/console/posix/sink.h\"\n#include \"services/console/display.h\""
             "services/console/posix/sink.h=#include \"services/console/byte_sink.h\""
             "services/console/display.h=#pragma once"
             "services/console/byte_sink.h=#pragma once"
             "main.cpp=#include \"services/console/display.h\"")
list(JOIN adapters "|" adapters)
expect_check(adapters_include_the_model "${adapters}" "" PASS)
expect_check(model_includes_an_adapter
             "services/console/text.cpp=#include \"services/console/posix/sink.h\"" ""
             "services/console/text.cpp \\(the model\\) includes services/console/posix/sink.h \\(the adapter services/console/posix\\)")
expect_check(program_includes_an_adapter
             "main.cpp=#include \"services/files/windows/errors.h\"" ""
             "main.cpp \\(the model\\) includes services/files/windows/errors.h")
expect_check(adapter_includes_another_platform
             "services/files/posix/a.cpp=#include \"services/files/windows/b.h\"" ""
             "services/files/posix/a.cpp \\(the adapter services/files/posix\\) includes services/files/windows/b.h")
expect_check(adapter_includes_up
             "services/files/posix/a.cpp=#include \"patch/operations.h\"" ""
             "services/files/posix/a.cpp \\(tileswap_files, layer 2\\) includes patch/operations.h")
