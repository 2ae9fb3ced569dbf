# qfind_document(FILE [NAME]): FILE of the source tree installed among the
# documents, as NAME when it is given. On Windows a copy with CR LF line
# ends is installed instead, as Windows' text readers want them.
function(qfind_document file)
  set(name ${ARGN})
  if(NOT name)
    get_filename_component(name ${file} NAME)
  endif()
  set(source ${PROJECT_SOURCE_DIR}/${file})
  if(WIN32)
    set(copy ${PROJECT_BINARY_DIR}/crlf/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${copy} -P ${PROJECT_SOURCE_DIR}/cmake/crlf-copy.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/crlf-copy.cmake
      VERBATIM)
    add_custom_target(crlf_${name} ALL DEPENDS ${copy})
    set(source ${copy})
  endif()
  install(FILES ${source} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME ${name})
endfunction()
