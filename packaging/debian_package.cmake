# `make deb`: a Debian package of everything `cmake --install` installs, by CPack. Its version is
# the project() version, the one both programs' --version print; its dependencies are found from
# the binaries by dpkg-shlibdeps.
set(ROUNDBENCH_PACKAGE_MAINTAINER "roundbench maintainers <maintainers@users.noreply.c-seed-79934cfe.example>"
  CACHE STRING "Maintainer field of the Debian package")

# The two files Debian policy asks of every package's documentation folder.
set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(debian/changelog ${debian_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
  COMMAND ${GZIP} -9 -n -k -f ${debian_dir}/changelog
  DEPENDS ${debian_dir}/changelog
  VERBATIM)
add_custom_target(roundbench_changelog ALL DEPENDS ${debian_dir}/changelog.gz)
install(FILES ${debian_dir}/changelog.gz debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME roundbench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ROUNDBENCH_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "x87 rounding workbench: validate and time FISTP rounding routines")
set(CPACK_PACKAGE_DESCRIPTION
  "roundbench holds seven hand-written x86-64 assembly routines that round an
80-bit Extended, a Double or a Single value to a 64-bit signed integer with
the x87 FISTP instruction. It validates each against the processor's own x87
rounding and times it against that reference, under the x87 precision control
and rounding mode the user picks.

The package holds the Qt workbench window (roundbench, with its menu entry),
roundbench-cli for terminals and scripts (no Qt needed), their manual pages,
bash completion for roundbench-cli and example routines to load into it.
It also holds roundbench-unit, a static program for x86-64 (and its i386
build) that checks the x87 unit it runs on against exact models of every
integer store and FRNDINT: to copy into an x86 emulator's guest.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ROUNDBENCH_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The example routines are built with gcc and make.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gcc, make")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
