# Files of the installed tree that are gzipped, as Debian keeps them.

# qfind_gzip(SOURCE TARGET): SOURCE (a file of the build directory) gzipped
# into SOURCE's directory gz/, as part of the build, by the target TARGET;
# gives the packed file in QFIND_GZIPPED.
function(qfind_gzip source target)
  get_filename_component(name ${source} NAME)
  get_filename_component(directory ${source} DIRECTORY)
  set(packed ${directory}/gz/${name}.gz)
  # -n keeps the name and time out of the gzip header, so that the same file
  # gives the same bytes.
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${directory}/gz/${name}
    COMMAND gzip -9nf ${directory}/gz/${name}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${packed})
  set(QFIND_GZIPPED ${packed} PARENT_SCOPE)
endfunction()

# qfind_man_page(PAGE): the manual page PAGE (say qfind.1) of the source
# tree, copied to man/PAGE in the build directory and installed gzipped (as
# Debian keeps manual pages) into the section its last letter names. The
# page names the version itself, so that it reads right in the source tree
# too (man -l qfind.1); configuring fails when its title line does not name
# the project's version or a placeholder (@NAME@) is left in it. Windows has no manual pages: there the function
# does nothing.
function(qfind_man_page page)
  if(WIN32)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/${page} title REGEX "^\\.TH ")
  file(STRINGS ${PROJECT_SOURCE_DIR}/${page} placeholders REGEX "@[A-Z_]+@")
  if(NOT title MATCHES "\"qfind ${PROJECT_VERSION}\"" OR placeholders)
    message(FATAL_ERROR "${page}: the title line (${title}) does not name \"qfind ${PROJECT_VERSION}\", "
      "the version of project() in CMakeLists.txt, or a placeholder is left (${placeholders}); "
      "write that version into the page")
  endif()
  set(plain ${PROJECT_BINARY_DIR}/man/${page})
  configure_file(${PROJECT_SOURCE_DIR}/${page} ${plain} COPYONLY)
  qfind_gzip(${plain} man_${page})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${QFIND_GZIPPED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# qfind_debian_changelog(TEMPLATE): the package's changelog.gz in the
# documents' directory, from TEMPLATE with @PROJECT_VERSION@ replaced.
function(qfind_debian_changelog template)
  set(plain ${PROJECT_BINARY_DIR}/doc/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/${template} ${plain} @ONLY)
  qfind_gzip(${plain} debian_changelog)
  install(FILES ${QFIND_GZIPPED} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()
