# Installing and packaging: what `cmake --install` puts where, and the Debian
# package `cpack -G DEB` makes of it (diskorra_<version>_amd64.deb).
include(GNUInstallDirs)

# The one maintainer every package names: the Debian package's Maintainer, its
# copyright file and changelog, and the Windows installer's publisher.
set(DISKORRA_MAINTAINER "DISKORRA maintainers <maintainers@users.noreply.c-seed-3f5843c1.example>"
    CACHE STRING "Name <address> of whoever answers for the packages")

install(TARGETS diskorra-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The installer's script, for scripts/windows_packages.sh; its publisher is the maintainer's name.
  string(REGEX REPLACE " *<[^>]*>$" "" DISKORRA_PUBLISHER "${DISKORRA_MAINTAINER}")
  configure_file(${PROJECT_SOURCE_DIR}/data/diskorra.nsi.in ${PROJECT_BINARY_DIR}/installer/diskorra.nsi @ONLY)
endif()

if(DISKORRA_UI)
  install(TARGETS diskorra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/diskorra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/diskorra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/org.diskorra.Diskorra.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The metainfo's newest release must be the project's version, or software
# centres would show an older one.
file(READ ${PROJECT_SOURCE_DIR}/data/org.diskorra.Diskorra.metainfo.xml DISKORRA_METAINFO)
string(REGEX MATCH "<release version=\"([^\"]*)\"" DISKORRA_METAINFO_RELEASE "${DISKORRA_METAINFO}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/org.diskorra.Diskorra.metainfo.xml: its first release is ${CMAKE_MATCH_1}, "
                      "the project's version ${PROJECT_VERSION}; add a <release> for it")
endif()

if(NOT WIN32)
  # Bash completes verbs and options from the tool's own --help, so it cannot fall behind it.
  install(FILES ${PROJECT_SOURCE_DIR}/data/diskorra-cli.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME diskorra-cli)

  # The manual pages are made from the programs' own --help (the tool's from every
  # verb's too), gzipped at the highest level as Debian ships them.
  if(NOT CMAKE_CROSSCOMPILING)
    find_program(DISKORRA_HELP2MAN help2man)
    if(DISKORRA_HELP2MAN)
      set(page ${PROJECT_BINARY_DIR}/man/diskorra-cli.1)
      add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:diskorra-cli> -DHELP2MAN=${DISKORRA_HELP2MAN} -DPAGE=${page}
                -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
        COMMAND gzip -9nf ${page}
        DEPENDS diskorra-cli ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
        COMMENT "Writing the manual page of diskorra-cli")
      set(pages ${page}.gz)
      if(DISKORRA_UI)
        # The desktop program answers --help and --version before it opens a window.
        set(page ${PROJECT_BINARY_DIR}/man/diskorra.1)
        add_custom_command(
          OUTPUT ${page}.gz
          COMMAND ${DISKORRA_HELP2MAN} --no-info --section=1 --include=${PROJECT_SOURCE_DIR}/data/diskorra.h2m
                  "--name=extract and build Xbox game-disc images in a window" --output=${page} $<TARGET_FILE:diskorra>
          COMMAND gzip -9nf ${page}
          DEPENDS diskorra ${PROJECT_SOURCE_DIR}/data/diskorra.h2m
          COMMENT "Writing the manual page of diskorra")
        list(APPEND pages ${page}.gz)
      endif()
      add_custom_target(diskorra_man ALL DEPENDS ${pages})
      install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      message(WARNING "help2man was not found: no manual page is made or installed")
    endif()
  endif()

  include(${PROJECT_SOURCE_DIR}/cmake/debian_docs.cmake)
endif()

set(CPACK_PACKAGE_NAME diskorra)
set(CPACK_PACKAGE_VENDOR "DISKORRA")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Extract and build Xbox game-disc images (XDVDFS)")
set(CPACK_PACKAGE_DESCRIPTION "DISKORRA extracts Xbox game-disc images into directory trees, builds images
from trees and converts between plain, full-disc, split, CCI and CSO images,
with a desktop program (diskorra) and a command-line tool (diskorra-cli).")
set(CPACK_PACKAGE_CONTACT "${DISKORRA_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs are installed without their debugging information, as Debian ships programs.
set(CPACK_STRIP_FILES ON)
# fusermount3 unmounts what `mount` shows; the window's faces and its platform plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fuse3")
if(DISKORRA_UI)
  string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", fonts-wine, fonts-dejavu-core")
endif()
include(CPack)
