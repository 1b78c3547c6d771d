# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE):
# every time in a package is SOURCE_DATE_EPOCH, which CPack, the archives'
# rewrite and the mingw-w64 tools' time stamp of tileswap.exe all take from
# the environment. When it is not set, it is the time of the sources' last
# commit, or, in an unpacked source tarball (no .git), the time that the
# tarball gave its files, which is that same time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date "")
  if(EXISTS ${CPACK_TILESWAP_SOURCE_DIR}/.git)
    execute_process(COMMAND git -C ${CPACK_TILESWAP_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(source_date "")
    endif()
  endif()
  if(source_date STREQUAL "")
    file(TIMESTAMP ${CPACK_TILESWAP_SOURCE_DIR}/CMakeLists.txt source_date "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${source_date})
endif()
