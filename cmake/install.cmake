# What cmake --install puts where: the programs of QUARL_PROGRAMS, their
# manual pages, the user documentation, the examples, the changelog and the
# copyright file. The Debian package is this install (cmake/packaging.cmake);
# the release archives take the same files from the list this build writes
# to release-files.txt (packaging/release.sh).
#
# The manual pages, the documentation and the changelog are installed
# compressed with gzip -9n, as Debian policy asks of them and as man and
# zless read them anywhere; -n leaves out the name and time, so the same
# text always gives the same bytes. The examples stay plain: they are
# sources to copy and build.

find_program(GZIP_PROGRAM gzip REQUIRED)
set(QUARL_STAGED ${CMAKE_BINARY_DIR}/staged)

# Every file the install takes from a build step: `installable` builds them
# with the programs (make install and make package build that target).
set(QUARL_STAGED_FILES "")

# quarl_gzipped(SOURCE NAME DESTINATION): SOURCE compressed to NAME in the
# staging folder, installed in DESTINATION.
function(quarl_gzipped source name destination)
  set(out ${QUARL_STAGED}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${source} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    VERBATIM)
  install(FILES ${out} DESTINATION ${destination})
  set(QUARL_STAGED_FILES ${QUARL_STAGED_FILES} ${out} PARENT_SCOPE)
endfunction()

install(TARGETS ${QUARL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A program's manual page is docs/NAME.1; Debian requires one for every
# program in /usr/bin (lintian: no-manual-page).
set(QUARL_MANPAGES "")
foreach(program IN LISTS QUARL_PROGRAMS)
  set(page ${PROJECT_SOURCE_DIR}/docs/${program}.1)
  if(EXISTS ${page})
    list(APPEND QUARL_MANPAGES ${page})
    quarl_gzipped(${page} man1/${program}.1.gz ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    message(WARNING "${program} has no manual page docs/${program}.1: the package will lack it")
  endif()
endforeach()

# The user documentation is every docs/*.md but design.md, which is for
# whoever changes the code.
file(GLOB QUARL_USER_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(REMOVE_ITEM QUARL_USER_DOCS ${PROJECT_SOURCE_DIR}/docs/design.md)
list(SORT QUARL_USER_DOCS)
foreach(doc IN LISTS QUARL_USER_DOCS)
  get_filename_component(name ${doc} NAME)
  quarl_gzipped(${doc} doc/${name}.gz ${CMAKE_INSTALL_DOCDIR})
endforeach()

# The examples as the repository has them: sources, their README and the
# stamp flow's script, without what building them leaves (stamp.z is
# written by stamp/build.sh).
file(GLOB_RECURSE QUARL_EXAMPLES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/examples
     ${PROJECT_SOURCE_DIR}/examples/*.z ${PROJECT_SOURCE_DIR}/examples/*.md
     ${PROJECT_SOURCE_DIR}/examples/*.sh)
list(REMOVE_ITEM QUARL_EXAMPLES stamp/stamp.z)
list(SORT QUARL_EXAMPLES)
foreach(example IN LISTS QUARL_EXAMPLES)
  get_filename_component(dir ${example} DIRECTORY)
  if(example MATCHES "\\.sh$")
    set(mode PROGRAMS)
  else()
    set(mode FILES)
  endif()
  install(${mode} ${PROJECT_SOURCE_DIR}/examples/${example}
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${dir})
endforeach()

# The changelog in Debian's format, named as a package built from its own
# sources names it.
quarl_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog doc/changelog.gz ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, made from LICENSE:
# its copyright line, then its text from "Permission" on, each line
# indented by one space and each empty line a lone " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(holders "")
set(body "")
set(in_body FALSE)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Permission ")
    set(in_body TRUE)
  endif()
  if(in_body)
    if(line STREQUAL "")
      string(APPEND body " .\n")
    else()
      string(APPEND body " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT holders OR NOT in_body)
  message(FATAL_ERROR "LICENSE: no copyright line or no licence text to make the copyright file from")
endif()
string(REGEX REPLACE "\n$" "" body "${body}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${QUARL_STAGED}/doc/copyright @ONLY)
install(FILES ${QUARL_STAGED}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(installable ALL DEPENDS ${QUARL_STAGED_FILES})
add_dependencies(installable ${QUARL_PROGRAMS})

# The contents of a release archive, one file a line: what it is, the file
# it is made from, and its path inside the archive. The programs are this
# build's (a Windows build lists its .exe files); packaging/release.sh
# renders the manual pages as text.
if(CMAKE_SYSTEM_PROCESSOR)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" QUARL_PLATFORM)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_HOST_SYSTEM_PROCESSOR}" QUARL_PLATFORM)
endif()
set(manifest "version\t${PROJECT_VERSION}\nplatform\t${QUARL_PLATFORM}\nstrip\t${CMAKE_STRIP}\n")
foreach(program IN LISTS QUARL_PROGRAMS)
  string(APPEND manifest "program\t$<TARGET_FILE:${program}>\t$<TARGET_FILE_NAME:${program}>\n")
endforeach()
foreach(page IN LISTS QUARL_MANPAGES)
  get_filename_component(name ${page} NAME_WE)
  string(APPEND manifest "manpage\t${page}\tdoc/${name}.txt\n")
endforeach()
foreach(doc IN LISTS QUARL_USER_DOCS)
  get_filename_component(name ${doc} NAME)
  string(APPEND manifest "file\t${doc}\tdoc/${name}\n")
endforeach()
foreach(example IN LISTS QUARL_EXAMPLES)
  string(APPEND manifest "file\t${PROJECT_SOURCE_DIR}/examples/${example}\texamples/${example}\n")
endforeach()
string(APPEND manifest "file\t${PROJECT_SOURCE_DIR}/LICENSE\tLICENSE.txt\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/release-files.txt CONTENT "${manifest}")
