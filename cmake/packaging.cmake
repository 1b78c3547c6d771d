# What an installation holds, and the packages CPack makes of it: a Debian
# package (from a Linux build), a Windows zip (from the windows preset) and a
# source tarball. scripts/package makes all three into dist/.
include(GNUInstallDirs)

# The address is reserved never to exist (.invalid), yet has the form
# lintian asks for; a release is made with a real one (see the README).
set(TILESWAP_MAINTAINER "the tileswap contributors <tileswap@tileswap.invalid>"
    CACHE STRING "The packages' maintainer: a name and a mail address")
# A build folder configured before keeps the old default, which lintian
# refuses as a mail host; it is replaced, a chosen address is kept.
if(TILESWAP_MAINTAINER STREQUAL "the tileswap contributors <tileswap@invalid>")
  set_property(CACHE TILESWAP_MAINTAINER PROPERTY VALUE
               "the tileswap contributors <tileswap@tileswap.invalid>")
endif()

if(WIN32)
  # The zip: the program and its texts side by side, to be copied into the
  # game folder. The texts get Windows line ends and names that Windows
  # opens with a text editor.
  install(TARGETS tileswap RUNTIME DESTINATION .)
  foreach(text TILESWAP.TXT:TILESWAP.TXT LICENSE:LICENSE.TXT README.md:README.TXT)
    string(REPLACE ":" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${PROJECT_BINARY_DIR}/windows_texts/${target} "${content}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    install(FILES ${PROJECT_BINARY_DIR}/windows_texts/${target} DESTINATION .)
  endforeach()
  # Packaging needs the program only; the tests are built by their own step.
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
  set(CPACK_GENERATOR ZIP)
else()
  install(TARGETS tileswap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Man pages are installed compressed, as Debian's man-db expects them.
  find_program(TILESWAP_GZIP gzip)
  set(man_page ${PROJECT_BINARY_DIR}/man/tileswap.1)
  if(TILESWAP_GZIP)
    add_custom_command(OUTPUT ${man_page}.gz
                       COMMAND ${TILESWAP_GZIP} -9 -n -k -f ${man_page}
                       DEPENDS ${man_page}
                       COMMENT "Compressing the man page")
    add_custom_target(man_page ALL DEPENDS ${man_page}.gz)
    set(man_page ${man_page}.gz)
  endif()
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES TILESWAP.TXT README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # What only the Debian package holds, in a component of its own that
  # "cmake --install" leaves out: the changelog made from CHANGELOG.md, the
  # copyright file in Debian's machine-readable form, and lintian's
  # overrides (cmake/debian/lintian-overrides).
  set(debian_dir ${PROJECT_BINARY_DIR}/debian)
  # Written only when it changes, so that what is made of it is made anew
  # then and only then.
  function(write_if_changed path content)
    set(written "")
    if(EXISTS ${path})
      file(READ ${path} written)
    endif()
    if(NOT written STREQUAL content)
      file(WRITE ${path} "${content}")
    endif()
  endfunction()
  # The changelog's entries are signed by the maintainer.
  write_if_changed(${debian_dir}/maintainer "${TILESWAP_MAINTAINER}\n")
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
                     COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             -DOUTPUT=${debian_dir}/changelog -DVERSION=${PROJECT_VERSION}
                             -DMAINTAINER=${TILESWAP_MAINTAINER}
                             -P ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.cmake
                     COMMAND gzip -9 -n -f ${debian_dir}/changelog
                     DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                             ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.cmake
                             ${debian_dir}/maintainer
                     COMMENT "Making the Debian changelog from CHANGELOG.md"
                     VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.gz)

  # The copyright file: LICENSE's holders and text under Debian's name for
  # the MIT license, Expat.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE does not start with \"MIT License\" and a copyright line")
  endif()
  set(holders "${CMAKE_MATCH_1}")
  set(license_text "${CMAKE_MATCH_2}")
  # The notice's years are those of the versions, from CHANGELOG.md.
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md headings REGEX "^## [^ ]+ - [0-9]+-")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  set(years "")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^## [^ ]+ - ([0-9]+)-.*$" "\\1" year "${heading}")
    list(APPEND years ${year})
  endforeach()
  if(NOT years)
    message(FATAL_ERROR "CHANGELOG.md has no section \"## <version> - <YYYY-MM-DD>\"")
  endif()
  list(SORT years COMPARE NATURAL)
  list(GET years 0 first_year)
  list(GET years -1 last_year)
  set(years ${first_year})
  if(NOT last_year STREQUAL first_year)
    set(years ${first_year}-${last_year})
  endif()
  string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
  set(copyright "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tileswap
Upstream-Contact: ${TILESWAP_MAINTAINER}

Files: *
Copyright: ${years} ${holders}
License: Expat
Comment: The MIT license; Expat is its name among Debian's licenses.

License: Expat
 ${license_text}
")
  write_if_changed(${debian_dir}/copyright "${copyright}")

  install(FILES ${debian_dir}/changelog.gz ${debian_dir}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME tileswap COMPONENT debian EXCLUDE_FROM_ALL)
  # One package of the program's files and the Debian ones.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME tileswap)
set(CPACK_PACKAGE_VENDOR "the tileswap contributors")
set(CPACK_PACKAGE_CONTACT "${TILESWAP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "exchange the trooper bitmaps in DUKE3D.GRP 1.3d, and put them back")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

# The same sources give the same packages, byte for byte: every time in
# them is SOURCE_DATE_EPOCH (the last commit's when not set), and the zip
# and the tarball are written again in a fixed order with fixed owners and
# modes (cmake/cpack/). The Debian package takes the modes of the folders
# and of its own members from the umask, which scripts/package fixes.
set(CPACK_TILESWAP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack/source_date.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack/reproducible_archive.cmake)

# The Debian package: the static program needs no other package. It is a
# tool that edits a game's file, not a game, so it lives in /usr/bin under
# utils (why, in the README's packaging section).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tileswap replaces the trooper bitmaps in the archive DUKE3D.GRP of the full\n\
version 1.3d of the game with the replacement bitmaps of TILESWAP.DA1, after\n\
saving the original bitmaps in TILESWAP.DA2, and puts them back on request.\n\
It shows an 80-column colour text screen. The player's guide is\n\
/usr/share/doc/tileswap/TILESWAP.TXT.")

# The source tarball: the files of the source folder, without builds,
# packages, the demo folder and version control. The patterns are written
# into CPack's configuration file, which would read backslashes as escapes:
# special characters are matched by classes of one character instead.
string(REGEX REPLACE "([.+*?()|])" "[\\1]" source_root "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME tileswap-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES
    "^${source_root}/build/"
    "^${source_root}/dist/"
    "^${source_root}/demo/"
    "^${source_root}/[.]git(/|$)"
    "^${source_root}/[.]cache/"
    "^${source_root}/compile_commands[.]json$")

include(CPack)
