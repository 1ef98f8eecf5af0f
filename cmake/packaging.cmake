# The Debian package: cpack -G DEB in the build folder, or make package.
# It holds what cmake --install installs (cmake/install.cmake). make package
# builds it linked dynamically (-DQUARL_STATIC=OFF): Debian wants the C and
# C++ runtimes shared, so that their fixes reach every program, and a run
# pays about 0.6 ms for it (README, "The Debian package"). A package made
# in a static build folder is refused by lintian (statically-linked-binary).

# The package's contact. The default names the project at a reserved domain
# (RFC 2606): whoever publishes the package sets an address that is read.
set(QUARL_MAINTAINER "quarl developers <quarl@example.org>" CACHE STRING
    "Maintainer of the Debian package: a name and a mail address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarl)
set(CPACK_PACKAGE_VENDOR "The quarl authors")
set(CPACK_PACKAGE_CONTACT "${QUARL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Z80 macro cross-assembler and OS version stamp generator")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "quarl is a two-pass Z80 macro cross-assembler: it writes plain binary,"
  "AMSDOS or Intel hex object files, a listing with an error report and a"
  "symbol table, and symbol files. stampgen writes an operating system's"
  "version and build-date stamp as quarl source. The language reference"
  "and example programs for CP/M and the Amstrad CPC are installed in"
  "/usr/share/doc/quarl.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Owners root:root and the modes Debian expects on the control files.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the programs need is computed from the binaries (nothing when they
# are linked statically); without dpkg-shlibdeps the field stays empty.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
