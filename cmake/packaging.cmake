# What an installation holds, and the packages CPack makes of it: a Debian
# package (from a Linux build), a Windows zip (from the windows preset) and a
# source tarball. scripts/package makes all three into dist/.
include(GNUInstallDirs)

set(TILESWAP_MAINTAINER "the tileswap contributors <tileswap@invalid>"
    CACHE STRING "The packages' maintainer: a name and a mail address")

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

# The Debian package: the static program needs no other package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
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
