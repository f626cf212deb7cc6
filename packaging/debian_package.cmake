# `make deb`: the Debian packages of everything `cmake --install` installs, cut as Debian would
# cut them, by CPack from the install components: roundbench (the window, with Qt and CUPS) and
# roundbench-cli (roundbench-cli and roundbench-unit, which need no Qt), so that a CI machine that
# needs only the command line pulls in no desktop stack. Their version is the project() version,
# the one every program's --version prints; their dependencies are found from the binaries by
# dpkg-shlibdeps.
set(ROUNDBENCH_PACKAGE_MAINTAINER "roundbench maintainers <maintainers@users.noreply.c-seed-79934cfe.example>"
  CACHE STRING "Maintainer field of the Debian packages")

# The two files Debian policy asks of every package's documentation folder, for each package.
set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(debian/changelog ${debian_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
  COMMAND ${GZIP} -9 -n -k -f ${debian_dir}/changelog
  DEPENDS ${debian_dir}/changelog
  VERBATIM)
add_custom_target(roundbench_changelog ALL DEPENDS ${debian_dir}/changelog.gz)
install(FILES ${debian_dir}/changelog.gz debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/roundbench
  COMPONENT window)
install(FILES ${debian_dir}/changelog.gz debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/roundbench-cli
  COMPONENT cli)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME roundbench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ROUNDBENCH_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL window cli)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ROUNDBENCH_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each package's Description: its first line the synopsis, then the extended description.

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME roundbench)
# The window's validations and timings are the command line's too; most who use one want both.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS roundbench-cli)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
  "x87 rounding workbench: validate and time FISTP rounding routines
roundbench holds seven hand-written x86-64 assembly routines that round an
80-bit Extended, a Double or a Single value to a 64-bit signed integer with
the x87 FISTP instruction. It validates each against the processor's own x87
rounding and times it against that reference, under the x87 precision control
and rounding mode the user picks.

This package holds the Qt workbench window (roundbench, with its menu entry,
icon and manual page) and the module that prints its report through CUPS.
The command line (roundbench-cli and roundbench-unit) is in roundbench-cli.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME roundbench-cli)
# The example routines are built with gcc and make.
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "gcc, make")
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "x87 rounding workbench: the command line, with no Qt
roundbench-cli validates and times the x87 rounding routines of the
roundbench workbench from a terminal, without a display: the window's
validations and benchmarks, routines loaded from a shared object of one's
own, edge, random and exhaustive cases, case files, shards for batch systems,
rankings and comparisons of timings, JSON, JUnit and HTML reports.

roundbench-unit is a static program for x86-64 (and its i386 build) that
checks the x87 unit it runs on against exact models of every integer store
and FRNDINT: to copy into an x86 emulator's guest. The same check comes as a
multiboot kernel and a bootable CD for emulators of a whole PC (qemu-system,
Bochs), in /usr/lib/roundbench/boot.

The package holds both programs, their manual pages, bash completion and
example routines to load; it needs neither Qt nor CUPS.")
include(CPack)
