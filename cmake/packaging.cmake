# The Debian package: cpack -G DEB in the build folder, or make package.

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarl)
set(CPACK_PACKAGE_VENDOR "The quarl authors")
set(CPACK_PACKAGE_CONTACT "The quarl authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Z80 macro cross-assembler and OS version stamp generator")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "quarl is a two-pass Z80 macro cross-assembler: it writes plain binary,"
  "AMSDOS or Intel hex object files, a listing with an error report and a"
  "symbol table, and symbol files. stampgen writes an operating system's"
  "version and build-date stamp as quarl source.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What the programs need is computed from the binaries (nothing when they
# are linked statically); without dpkg-shlibdeps the field stays empty.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
