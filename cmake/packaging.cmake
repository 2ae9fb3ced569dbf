# The packages, built by CPack from the install rules, so that every program
# and file that `cmake --install` puts in place is in them:
#
# - on Linux, a Debian package qfind_VERSION_amd64.deb (make package);
# - on Windows (the MinGW-w64 cross build), a zip qfind-VERSION-win64.zip
#   of one folder (make package-windows).
set(CPACK_PACKAGE_NAME qfind)
set(CPACK_PACKAGE_VENDOR "the qfind authors")
set(CPACK_PACKAGE_CONTACT "the qfind authors <qfind@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up cards in Shift-JIS card lists")
# Programs are stripped of their symbols and debugging information.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qfind-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  # What lintian says of the package and is no fault, with the reason.
  install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qfind)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs load, found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # And the one that qfind loads itself, at a terminal, to edit lines.
  if(QFIND_EDITING_BUILT)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libedit2)
  endif()
  # The summary above is the first line; these lines follow it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"qfind looks up the cards of the two-sided card game Quelvaris
(Corporation and Runner) in two plain-text card lists, corp.txt and
runner.txt, by exact, prefix or partial match of the card name, from the
command line or at its COMMAND> prompt, and prints each card found as a
block of labelled lines. The card lists are Shift-JIS text with MS-DOS
line ends; at a UTF-8 terminal it shows and reads UTF-8.
.
qfind-check tells the author of a card list at which line the list is
broken and what a search would silently lose.
.
The package holds both programs, their manual pages, two sample card
lists and the guide to writing card lists.")
endif()

include(CPack)
