# Installation and the Debian package (cpack -G DEB).
#
# What the package carries besides the two programs:
#   - manual pages (German): zovfloppy's written by hand, zovdisk's made by help2man from
#     `zovdisk --help` and each command's help at build time, so it always tells what the tool says;
#   - the desktop entry, the MIME types of projects (*.prj, magic "vkprj_v100"), programs (*.prog)
#     and subprograms (*.uprog), icons (SVG and the usual hicolor sizes, rendered from the SVGs at
#     build time with rsvg-convert) and an AppStream metainfo file;
#   - bash completion for zovdisk, which reads the commands and their arguments from `--help`;
#   - copyright (machine-readable) and changelog.gz in /usr/share/doc/zovfloppy.
# The MIME, desktop and icon databases are refreshed by the dpkg triggers of shared-mime-info,
# desktop-file-utils and the icon theme, so the package has no maintainer scripts.
# Binaries are stripped; their debug symbols go into zovfloppy-dbgsym (a .ddeb, by build id).

include(GNUInstallDirs)

# Who answers for the package: the Maintainer field, the copyright's contact and the changelog's
# signature. Set the real address with -DZOV_MAINTAINER="Name <address>"; by default it is taken
# from DEBFULLNAME/DEBEMAIL (the Debian packaging convention) when they are set.
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(_zov_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(_zov_default_maintainer "Zov Werkstatt <$ENV{DEBEMAIL}>")
  endif()
else()
  set(_zov_default_maintainer "Zov Werkstatt <zovfloppy@example.org>")
endif()
set(ZOV_MAINTAINER "${_zov_default_maintainer}" CACHE STRING
    "Maintainer of the Debian package: \"Name <address>\"")
if(NOT ZOV_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "ZOV_MAINTAINER must read \"Name <user@host.domain>\", not \"${ZOV_MAINTAINER}\"")
endif()
if(ZOV_MAINTAINER MATCHES "@(localhost|example\\.(org|com|net))>$")
  message(STATUS "Package maintainer is the placeholder ${ZOV_MAINTAINER}: "
                 "set -DZOV_MAINTAINER=\"Name <address>\" for packages that leave the house")
endif()
# Where the program is published: the package's Homepage, the metainfo's links and the base of
# the screenshot the tests take (build/screenshots/, to be put under <homepage>/screenshots/).
set(ZOV_HOMEPAGE "https://zovfloppy.example.org" CACHE STRING "Homepage of Zov Floppy (https URL)")
if(NOT ZOV_HOMEPAGE MATCHES "^https://[^/ ]+")
  message(FATAL_ERROR "ZOV_HOMEPAGE must be an https URL, not \"${ZOV_HOMEPAGE}\"")
endif()
string(REGEX REPLACE "/+$" "" ZOV_HOMEPAGE_BASE "${ZOV_HOMEPAGE}")
set(ZOV_APPSTREAM_ID de.zovwerkstatt.zovfloppy)

# The changelog's newest entry must be this version: a new version comes with its entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/debian/changelog.in _zov_changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "^zovfloppy \\(([^)]+)\\)" _zov_changelog_match "${_zov_changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/debian/changelog.in starts with version \"${CMAKE_MATCH_1}\", the "
                      "project is ${PROJECT_VERSION}: add an entry for it")
endif()
# The release date of the metainfo is the date of that entry.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/debian/changelog.in _zov_signatures REGEX "^ -- ")
list(GET _zov_signatures 0 _zov_signature)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" _zov_date "${_zov_signature}")
set(_zov_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _zov_months "${CMAKE_MATCH_2}" _zov_month)
math(EXPR _zov_month "${_zov_month} + 1")
if(_zov_month LESS 10)
  set(_zov_month "0${_zov_month}")
endif()
set(_zov_day "${CMAKE_MATCH_1}")
if(_zov_day LESS 10)
  set(_zov_day "0${_zov_day}")
endif()
set(ZOV_RELEASE_DATE "${CMAKE_MATCH_3}-${_zov_month}-${_zov_day}")
# Generated pages carry that date, not the day of the build.
execute_process(COMMAND date -u -d "${ZOV_RELEASE_DATE}" +%s OUTPUT_VARIABLE ZOV_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE)

set(ZOV_PKG_DIR ${CMAKE_BINARY_DIR}/package)
configure_file(data/debian/changelog.in ${ZOV_PKG_DIR}/changelog @ONLY)
configure_file(data/debian/copyright.in ${ZOV_PKG_DIR}/copyright @ONLY)
configure_file(data/zovfloppy.metainfo.xml.in ${ZOV_PKG_DIR}/${ZOV_APPSTREAM_ID}.metainfo.xml @ONLY)

find_program(ZOV_GZIP gzip REQUIRED)
find_program(ZOV_RSVG_CONVERT rsvg-convert)
find_program(ZOV_HELP2MAN help2man)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# Compressed as Debian wants it: gzip -9, no name or time stamp in the header.
set(_zov_pkg_outputs "")
function(zov_gzip in out)
  add_custom_command(OUTPUT ${out} COMMAND ${ZOV_GZIP} -9nc ${in} > ${out} DEPENDS ${in} VERBATIM)
  set(_zov_pkg_outputs ${_zov_pkg_outputs} ${out} PARENT_SCOPE)
endfunction()
zov_gzip(${ZOV_PKG_DIR}/changelog ${ZOV_PKG_DIR}/changelog.gz)
zov_gzip(${CMAKE_SOURCE_DIR}/data/man/zovfloppy.1 ${ZOV_PKG_DIR}/zovfloppy.1.gz)
file(MAKE_DIRECTORY ${ZOV_PKG_DIR}/en)
zov_gzip(${CMAKE_SOURCE_DIR}/data/man/zovfloppy.en.1 ${ZOV_PKG_DIR}/en/zovfloppy.1.gz)

# zovdisk's manual page from its help: the overview by help2man, each command's own help as
# a section of its own (gathered by scripts/zovdisk-man-include).
if(TARGET zovdisk)
  if(NOT ZOV_HELP2MAN)
    message(FATAL_ERROR "help2man is needed for zovdisk's manual page (scripts/deps installs it)")
  endif()
  # The German page (the default, in man1) and the English one (man/en/man1, which man reads
  # under an English locale), each from the help in its language.
  foreach(lang de en)
    if(lang STREQUAL "en")
      set(dir ${ZOV_PKG_DIR}/en)
      set(fixed ${CMAKE_SOURCE_DIR}/data/man/zovdisk.en.h2m)
      set(env LC_ALL=C.UTF-8 LANGUAGE=en)
      set(h2m_locale en_US.UTF-8)
      set(name "work on Zov disks, disk images and project files")
    else()
      set(dir ${ZOV_PKG_DIR})
      set(fixed ${CMAKE_SOURCE_DIR}/data/man/zovdisk.h2m)
      set(env LC_ALL=C.UTF-8 LANGUAGE=)
      set(h2m_locale de_DE.UTF-8)
      set(name "Zov-Disketten, Diskettenimages und Projektdateien bearbeiten")
    endif()
    add_custom_command(
      OUTPUT ${dir}/zovdisk.1
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/zovdisk-man-include $<TARGET_FILE:zovdisk>
              ${fixed} ${dir}/zovdisk.h2m ${lang}
      COMMAND ${CMAKE_COMMAND} -E env ${env} SOURCE_DATE_EPOCH=${ZOV_SOURCE_DATE_EPOCH}
              ${ZOV_HELP2MAN} --locale=${h2m_locale} --no-info
              --version-string=${PROJECT_VERSION}
              --name=${name}
              --section=1 --include=${dir}/zovdisk.h2m
              --output=${dir}/zovdisk.1 $<TARGET_FILE:zovdisk>
      DEPENDS zovdisk translations ${CMAKE_SOURCE_DIR}/scripts/zovdisk-man-include ${fixed}
      VERBATIM)
    zov_gzip(${dir}/zovdisk.1 ${dir}/zovdisk.1.gz)
  endforeach()
endif()

# Icons: the program's and one per file type, each from one SVG.
set(ZOV_ICON_SIZES 16 22 24 32 48 64 96 128 256)
set(_zov_icons apps/zovfloppy mimetypes/application-x-zov-project mimetypes/application-x-zov-program
    mimetypes/application-x-zov-subprogram)
if(NOT ZOV_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is needed for the icons (scripts/deps installs librsvg2-bin)")
endif()
foreach(icon ${_zov_icons})
  get_filename_component(context ${icon} DIRECTORY)
  get_filename_component(name ${icon} NAME)
  set(svg ${CMAKE_SOURCE_DIR}/data/icons/${name}.svg)
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context})
  foreach(size ${ZOV_ICON_SIZES})
    set(png ${ZOV_PKG_DIR}/icons/${size}x${size}/${context}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZOV_PKG_DIR}/icons/${size}x${size}/${context}
      COMMAND ${ZOV_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND _zov_pkg_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
  endforeach()
endforeach()
add_custom_target(zov_package_files ALL DEPENDS ${_zov_pkg_outputs})

install(FILES data/new.prog data/new.uprog data/zovfloppy.png DESTINATION ${CMAKE_INSTALL_DATADIR}/zovfloppy)
install(FILES data/zovfloppy.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/zovfloppy-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zovfloppy.xml)
install(FILES ${ZOV_PKG_DIR}/${ZOV_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/zovdisk.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zovdisk)
install(FILES ${ZOV_PKG_DIR}/zovfloppy.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZOV_PKG_DIR}/en/zovfloppy.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/en/man1)
if(TARGET zovdisk)
  install(FILES ${ZOV_PKG_DIR}/zovdisk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ZOV_PKG_DIR}/en/zovdisk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/en/man1)
endif()
install(FILES ${ZOV_PKG_DIR}/copyright ${ZOV_PKG_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zovfloppy)
install(FILES data/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME zovfloppy)

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME zovfloppy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zov Werkstatt")
set(CPACK_PACKAGE_CONTACT "${ZOV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZOV_HOMEPAGE}")
# Synopsis (first line) and extended description (English, then German), as the file has them.
file(READ ${CMAKE_SOURCE_DIR}/data/debian/description _zov_description)
string(STRIP "${_zov_description}" _zov_description)
string(FIND "${_zov_description}" "\n" _zov_eol)
string(SUBSTRING "${_zov_description}" 0 ${_zov_eol} CPACK_PACKAGE_DESCRIPTION_SUMMARY)
math(EXPR _zov_eol "${_zov_eol} + 1")
string(SUBSTRING "${_zov_description}" ${_zov_eol} -1 CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Courier New" of the editor is served by the metric-compatible Liberation Mono; the MIME and
# desktop databases (and with them a double click on a project) need their tools.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Programs are stripped and their debug symbols packed into zovfloppy-dbgsym before the package
# is made (CPack 3.25's own debug package lists wrong paths in its md5sums).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-prebuild.cmake)
# Files and folders as Debian expects them: 0644 and 0755, owned by root.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
