# Run by cpack after the installation into its staging folder, before the package is made.
# Does what Debian's build does with programs:
#   - the debug symbols of each program in usr/bin go into usr/lib/debug/.build-id/xx/rest.debug
#     of a package of their own, zovfloppy-dbgsym (a .ddeb next to the .deb), which
#     gdb finds by the program's build id;
#   - the program itself is stripped of its symbols and of the compiler's notes (.comment).
find_program(_objcopy objcopy REQUIRED)
find_program(_readelf readelf REQUIRED)
find_program(_dpkg dpkg REQUIRED)
find_program(_dpkg_deb dpkg-deb REQUIRED)

set(_name ${CPACK_PACKAGE_NAME})
set(_stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(_dbg "${CPACK_TOPLEVEL_DIRECTORY}/${_name}-dbgsym")
file(REMOVE_RECURSE "${_dbg}")
file(MAKE_DIRECTORY "${_dbg}/DEBIAN" "${_dbg}/usr/share/doc")
# The dbgsym package's documentation is its main package's, as Debian links it.
file(CREATE_LINK ${_name} "${_dbg}/usr/share/doc/${_name}-dbgsym" SYMBOLIC)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "${cmd} failed: ${err}")
  endif()
endfunction()

set(_build_ids "")
set(_md5sums "")
file(GLOB _programs "${_stage}/usr/bin/*")
list(SORT _programs)
foreach(_program ${_programs})
  execute_process(COMMAND env LC_ALL=C ${_readelf} -n ${_program} OUTPUT_VARIABLE _notes RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0 OR NOT _notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${_program} has no build id")
  endif()
  set(_rel usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  list(APPEND _build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  get_filename_component(_dir "${_dbg}/${_rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  run(${_objcopy} --only-keep-debug --compress-debug-sections ${_program} ${_dbg}/${_rel})
  file(CHMOD "${_dbg}/${_rel}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run(${_objcopy} --strip-unneeded --remove-section=.comment --remove-section=.note
      --add-gnu-debuglink=${_dbg}/${_rel} ${_program})
  file(MD5 "${_dbg}/${_rel}" _sum)
  string(APPEND _md5sums "${_sum}  ${_rel}\n")
endforeach()

execute_process(COMMAND ${_dpkg} --print-architecture OUTPUT_VARIABLE _arch OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ";" " " _build_ids "${_build_ids}")
file(GLOB_RECURSE _debug_files "${_dbg}/usr/lib/*")
set(_size 0)
foreach(_f ${_debug_files})
  file(SIZE "${_f}" _s)
  math(EXPR _size "${_size} + (${_s} + 1023) / 1024")
endforeach()
file(WRITE "${_dbg}/DEBIAN/control"
"Package: ${_name}-dbgsym
Source: ${_name}
Version: ${CPACK_PACKAGE_VERSION}
Auto-Built-Package: debug-symbols
Architecture: ${_arch}
Maintainer: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
Installed-Size: ${_size}
Depends: ${_name} (= ${CPACK_PACKAGE_VERSION})
Section: debug
Priority: optional
Description: debug symbols for ${_name}
Build-Ids: ${_build_ids}
")
file(WRITE "${_dbg}/DEBIAN/md5sums" "${_md5sums}")
set(_out "${CPACK_PACKAGE_DIRECTORY}/${_name}-dbgsym_${CPACK_PACKAGE_VERSION}_${_arch}.ddeb")
run(${_dpkg_deb} --root-owner-group -Zxz --build "${_dbg}" "${_out}")
message(STATUS "debug symbols: ${_out}")
