# The texts' catalogue (gettext, domain "zovfloppy"). The German texts in the code are the source
# texts; po/zovfloppy.pot is made from them at build time, and each language listed in
# po/LINGUAS gets its .mo from po/LANG.po (checked with msgfmt --check) in build/locale, from
# where a program started in the build tree reads it; installed to share/locale.
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCMP msgcmp)

file(GLOB_RECURSE ZOV_I18N_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h
     ${CMAKE_SOURCE_DIR}/cli/*.cpp ${CMAKE_SOURCE_DIR}/cli/*.h
     ${CMAKE_SOURCE_DIR}/disk/*.cpp ${CMAKE_SOURCE_DIR}/disk/*.h
     ${CMAKE_SOURCE_DIR}/editor/*.cpp ${CMAKE_SOURCE_DIR}/editor/*.h
     ${CMAKE_SOURCE_DIR}/project/*.cpp ${CMAKE_SOURCE_DIR}/project/*.h)
list(SORT ZOV_I18N_SOURCES)
set(ZOV_POT ${CMAKE_BINARY_DIR}/po/zovfloppy.pot)
set(ZOV_I18N_LIST ${CMAKE_BINARY_DIR}/po/sources.txt)
string(REPLACE ";" "\n" _zov_i18n_lines "${ZOV_I18N_SOURCES}")
file(GENERATE OUTPUT ${ZOV_I18N_LIST} CONTENT "${_zov_i18n_lines}\n")
add_custom_command(
  OUTPUT ${ZOV_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS:
          --keyword=_ --keyword=N_ --keyword=NP_:1,2 --keyword=wxPLURAL:1,2 --keyword=wxTRANSLATE
          --keyword=tr --keyword=trn:1,2 --keyword=UT --keyword=UTN:1,2
          --package-name=zovfloppy --package-version=${PROJECT_VERSION} --sort-by-file
          --files-from=${ZOV_I18N_LIST} -o ${ZOV_POT}
  DEPENDS ${ZOV_I18N_SOURCES} ${ZOV_I18N_LIST}
  COMMENT "Making the texts' template po/zovfloppy.pot"
  VERBATIM)

file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS ZOV_LINGUAS REGEX "^[a-zA-Z_]+")
set(ZOV_MO_FILES "")
foreach(lang ${ZOV_LINGUAS})
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/zovfloppy.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po
    COMMENT "Catalogue ${lang}"
    VERBATIM)
  list(APPEND ZOV_MO_FILES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(translations ALL DEPENDS ${ZOV_POT} ${ZOV_MO_FILES})

set(ZOV_I18N_DEFINITIONS ZOV_BUILD_ROOT="${CMAKE_BINARY_DIR}"
    ZOV_INSTALL_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
