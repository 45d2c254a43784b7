# Manual pages written by help2man from the binaries' own --help and
# --version, so that they cannot drift from them; the NAME line and the
# sections --help does not hold come from data/man/*.h2m. Dated with the
# release, gzipped for install.

find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

set(IVREL_MAN_DIR ${CMAKE_BINARY_DIR}/generated/man)
set(IVREL_MAN_PAGES)

function(ivrel_man_page target)
  set(page ${IVREL_MAN_DIR}/${target}.1)
  set(include ${CMAKE_SOURCE_DIR}/data/man/${target}.h2m)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${IVREL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${IVREL_RELEASE_EPOCH} LC_ALL=C.UTF-8
      ${HELP2MAN} --no-info --no-discard-stderr --section=1
      --include=${include} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${GZIP} -9nfk ${page}
    DEPENDS ${target} ${include}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  list(APPEND IVREL_MAN_PAGES ${page}.gz)
  set(IVREL_MAN_PAGES ${IVREL_MAN_PAGES} PARENT_SCOPE)
endfunction()

ivrel_man_page(ivrel)
ivrel_man_page(ivrel-bridge)
add_custom_target(ivrel_man_pages ALL DEPENDS ${IVREL_MAN_PAGES})

install(FILES ${IVREL_MAN_PAGES} DESTINATION share/man/man1)
