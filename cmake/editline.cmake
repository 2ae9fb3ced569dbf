# The line editor at a UTF-8 terminal, over the editline library (libedit).
# The program does not link it: it loads libedit.so.2 when it first edits a
# line, so only the header is needed to build (Debian's libedit-dev), and
# libedit2 to edit. Without the header, or with -DQFIND_EDITLINE=OFF, typed
# lines are read as the terminal gives them, and --version says so. The
# Windows console edits lines itself.
if(WIN32)
  set(QFIND_EDITLINE OFF)
else()
  find_path(QFIND_EDITLINE_INCLUDE histedit.h)
  if(QFIND_EDITLINE_INCLUDE)
    set(qfind_editline_default ON)
  else()
    set(qfind_editline_default OFF)
  endif()
  option(QFIND_EDITLINE "Edit typed lines with libedit, loaded at run time" ${qfind_editline_default})
  if(QFIND_EDITLINE AND NOT QFIND_EDITLINE_INCLUDE)
    message(FATAL_ERROR "QFIND_EDITLINE needs histedit.h (Debian: libedit-dev)")
  endif()
endif()

if(QFIND_EDITLINE)
  target_sources(qfind_core PRIVATE src/platform/line_editor.cc)
  target_include_directories(qfind_core PRIVATE ${QFIND_EDITLINE_INCLUDE})
  target_link_libraries(qfind_core PRIVATE ${CMAKE_DL_LIBS})
  set(QFIND_EDITING libedit)
else()
  target_sources(qfind_core PRIVATE src/platform/line_editor_none.cc)
  set(QFIND_EDITING none)
endif()
