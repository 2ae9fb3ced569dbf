# The programs built as Debian hardens the programs it packages: position
# independent (PIE), relocations read-only after start-up and bound at once
# (full RELRO, BIND_NOW), stack protection, and the C library's checked
# variants of its copy and string functions (_FORTIFY_SOURCE, which needs
# an optimised build). QFIND_HARDENING=OFF builds a copy without them, for
# measuring what they cost.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT QFIND_SANITIZE)
  set(qfind_hardening_default ON)
else()
  set(qfind_hardening_default OFF)
endif()
option(QFIND_HARDENING "Build with the hardening flags of Debian (PIE, full RELRO, stack protection, fortified C library calls)"
  ${qfind_hardening_default})

if(QFIND_HARDENING)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection)
  # Undefined first, in case the compiler has a level of its own; as flags,
  # so that the two stay in this order.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# qfind_drop_comment(TARGET...): the .comment section, the compilers' names
# of themselves, taken out of each program after it is linked, so that what
# is installed holds only what runs.
function(qfind_drop_comment)
  if(WIN32 OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${target}>
      VERBATIM)
  endforeach()
endfunction()
