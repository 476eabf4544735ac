# Relocations made read-only at start (RELRO and immediate binding), as Debian links its
# packages: the programs read disk images and project files that come from outside, so a memory
# fault there must not be able to redirect a call. Left out of sanitizer and fuzz builds.
if(NOT ZOV_SANITIZE AND NOT ZOV_BUILD_FUZZ)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
