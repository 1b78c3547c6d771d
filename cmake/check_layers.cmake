# Fails when a library includes a header of, or links, a library of its own
# layer or a higher one, or when a file outside a platform's adapter folder
# includes one of its headers (cmake/layers.cmake). The build runs it whenever a
# source or a link list changes:
#   cmake -DSOURCE_DIR=<src> -DLINKS=<library>=<linked>,...|... -DSTAMP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(libraries "")
foreach(entry IN LISTS TILESWAP_LAYERS)
  string(REPLACE ":" ";" fields "${entry}")
  list(GET fields 0 library)
  list(GET fields 1 folder)
  list(GET fields 2 layer)
  list(APPEND libraries ${library})
  set(folder_of_${library} ${folder})
  set(layer_of_${library} ${layer})
endforeach()

# The library whose folder holds `path` (relative to src), or nothing: the
# deepest folder that is a prefix of it.
function(library_of path result)
  set(found "")
  set(found_length -1)
  foreach(library IN LISTS libraries)
    set(folder ${folder_of_${library}})
    if(folder STREQUAL ".")
      set(holds FALSE)
      if(NOT path MATCHES "/")
        set(holds TRUE)
      endif()
      set(length 0)
    else()
      string(LENGTH "${folder}/" length)
      string(SUBSTRING "${path}" 0 ${length} head)
      set(holds FALSE)
      if(head STREQUAL "${folder}/")
        set(holds TRUE)
      endif()
    endif()
    if(holds AND length GREATER found_length)
      set(found ${library})
      set(found_length ${length})
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The adapter folder that holds `path` (relative to src), or nothing: a
# folder named for a platform (TILESWAP_ADAPTER_FOLDERS) directly above it.
function(adapter_of path result)
  set(found "")
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(name "${folder}" NAME)
  if(folder AND name IN_LIST TILESWAP_ADAPTER_FOLDERS)
    set(found "${folder}")
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(problems "")

# Every #include "..." of the program's own files.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
  library_of(${source} library)
  if(NOT library)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT included MATCHES "/" AND EXISTS ${SOURCE_DIR}/${folder}/${included})
      continue()  # a header beside it, in its own folder
    endif()
    adapter_of(${source} source_adapter)
    adapter_of(${included} included_adapter)
    if(included_adapter AND NOT included_adapter STREQUAL source_adapter)
      if(source_adapter)
        set(from "the adapter ${source_adapter}")
      else()
        set(from "the model")
      endif()
      string(APPEND problems "\n  ${source} (${from}) includes ${included} "
                             "(the adapter ${included_adapter})")
    endif()
    library_of(${included} target)
    if(target AND NOT target STREQUAL library AND
       NOT layer_of_${target} LESS layer_of_${library})
      string(APPEND problems "\n  ${source} (${library}, layer ${layer_of_${library}}) "
                             "includes ${included} (${target}, layer ${layer_of_${target}})")
    endif()
  endforeach()
endforeach()

# Every library that a library links.
string(REPLACE "|" ";" link_lists "${LINKS}")
foreach(link_list IN LISTS link_lists)
  if(NOT link_list MATCHES "^([^=]+)=(.*)$")
    continue()
  endif()
  set(library ${CMAKE_MATCH_1})
  string(REPLACE "," ";" linked "${CMAKE_MATCH_2}")
  if(NOT DEFINED layer_of_${library})
    continue()
  endif()
  foreach(target IN LISTS linked)
    if(DEFINED layer_of_${target} AND NOT target STREQUAL library AND
       NOT layer_of_${target} LESS layer_of_${library})
      string(APPEND problems "\n  ${library} (layer ${layer_of_${library}}) "
                             "links ${target} (layer ${layer_of_${target}})")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "A layer points up or sideways, or an adapter is included from outside "
                      "its folder (see cmake/layers.cmake):${problems}")
endif()
file(TOUCH ${STAMP})
