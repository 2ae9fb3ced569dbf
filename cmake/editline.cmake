# The line editor at a UTF-8 terminal, over the editline library (libedit).
# The program does not link it: it loads libedit.so.2 when it first edits a
# line, so only the header is needed to build (Debian's libedit-dev), and
# libedit2 to edit. Without the header, or with -DQFIND_EDITLINE=OFF, typed
# lines are read as the terminal gives them, and --version says so. The
# Windows console edits lines itself.
#
# QFIND_EDITLINE is ON, OFF or AUTO (the default): ON when the header is
# found, looked for again at each configure, so that a header installed
# later (make test installs it) is taken up.
set(QFIND_EDITLINE AUTO CACHE STRING "Edit typed lines with libedit, loaded at run time: ON, OFF or AUTO")
set(qfind_editline OFF)
if(NOT WIN32 AND QFIND_EDITLINE)
  find_path(QFIND_EDITLINE_INCLUDE histedit.h)
  if(QFIND_EDITLINE_INCLUDE)
    set(qfind_editline ON)
  elseif(NOT QFIND_EDITLINE STREQUAL "AUTO")
    message(FATAL_ERROR "QFIND_EDITLINE needs histedit.h (Debian: libedit-dev)")
  endif()
endif()
# The answer, for the tests and the packages.
set(QFIND_EDITING_BUILT ${qfind_editline})

if(qfind_editline)
  target_sources(qfind_core PRIVATE src/platform/line_editor.cc)
  target_include_directories(qfind_core PRIVATE ${QFIND_EDITLINE_INCLUDE})
  target_link_libraries(qfind_core PRIVATE ${CMAKE_DL_LIBS})
  set(QFIND_EDITING libedit)
else()
  target_sources(qfind_core PRIVATE src/platform/line_editor_none.cc)
  set(QFIND_EDITING none)
endif()
