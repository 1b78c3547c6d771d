# Run by cpack after it has made a zip or a tar.gz (CPACK_POST_BUILD_SCRIPTS):
# writes the archive again from CPack's staging folder so that the same
# sources give the same bytes wherever and whenever they are packed. CMake
# 3.25's CPack stores the entries in the order the folder lists them, the
# owners of the files and, in a zip, times in the local time zone. Here the
# entries are sorted by name, owned by root, with the modes u=rwX,go=rX and
# the time SOURCE_DATE_EPOCH (UTC in the zip), and the gzip header carries
# no time or name. The Debian package needs none of this: CPack sorts its
# entries and gives them root and that time itself.
if(NOT CPACK_GENERATOR MATCHES "^(ZIP|TGZ)$")
  return()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set (cmake/cpack/source_date.cmake sets it)")
endif()
set(time $ENV{SOURCE_DATE_EPOCH})
cmake_path(GET CPACK_TEMPORARY_DIRECTORY FILENAME top)
cmake_path(GET CPACK_TEMPORARY_DIRECTORY PARENT_PATH parent)
list(GET CPACK_PACKAGE_FILES 0 package)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${parent} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}")
  endif()
endfunction()

file(REMOVE ${package})
run(chmod -R u=rwX,go=rX ${top})
if(CPACK_GENERATOR STREQUAL "ZIP")
  # Files only, as CPack's zip holds them; no extra fields (owners, times
  # beyond the DOS time).
  file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${parent} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT entries)
  list(JOIN entries "\n" listing)
  file(WRITE ${parent}/${top}.entries "${listing}\n")
  run(touch -h -d @${time} ${entries})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D -9 ${package} -@
                  INPUT_FILE ${parent}/${top}.entries WORKING_DIRECTORY ${parent}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip: ${status}")
  endif()
else()
  run(tar --create --file=${parent}/${top}.tar --format=gnu --sort=name --owner=root:0
      --group=root:0 --mtime=@${time} ${top})
  run(gzip -9 -n -f ${parent}/${top}.tar)
  file(RENAME ${parent}/${top}.tar.gz ${package})
endif()
