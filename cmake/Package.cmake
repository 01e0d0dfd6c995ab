# The target `zip` packs what ships, and nothing of the tests.
set(QV_ZIP ${PROJECT_BINARY_DIR}/qvlib10.zip)
set(staging ${PROJECT_BINARY_DIR}/package)
set(shipped_sources include/qvlib.h include/qvtls.h src/esql/qvlib10.def examples/planets.c)
list(TRANSFORM shipped_sources PREPEND ${PROJECT_SOURCE_DIR}/)
file(MAKE_DIRECTORY ${staging})

add_custom_command(
  OUTPUT ${QV_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf qvlib10
  COMMAND ${CMAKE_COMMAND} -E make_directory qvlib10
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qvlib10> $<TARGET_FILE:qvlgen10> $<TARGET_LINKER_FILE:qvlib10>
          ${shipped_sources} qvlib10
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QV_ZIP} --format=zip qvlib10
  DEPENDS qvlib10 qvlgen10 ${shipped_sources}
  WORKING_DIRECTORY ${staging}
  VERBATIM)
add_custom_target(zip ALL DEPENDS ${QV_ZIP})
