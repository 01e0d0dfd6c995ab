set(INSTALL_GTEST OFF)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(QV_TEST_SECONDS 120)

# qv_add_tests(<program> LABEL <label> FOLDERS <folders>... [LIBRARIES <libraries>...] [NEEDS <targets>...]
#              [FIXTURES <CTest fixtures>...])
#
# Makes one GoogleTest program of the sources directly in the folders. Each of its tests is a CTest test with a process
# and an empty directory of its own. The target tests_<label> builds all that the label needs.
#
# Tests run in parallel in one Wine prefix and one network. The name of a suite says when that will not do:
#   ...DefaultPort...  never beside another such test: it listens on the default port, or broadcasts to it
#   ...Alone...        beside no other test: it changes or depends on something machine-wide
function(qv_add_tests program)
  cmake_parse_arguments(arg "" "LABEL" "FOLDERS;LIBRARIES;NEEDS;FIXTURES" ${ARGN})
  set(sources)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()

  add_executable(${program} ${sources})
  target_link_libraries(${program} PRIVATE qv_test_support ${arg_LIBRARIES})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test_programs)
  add_dependencies(${program} qvlgen10 ${arg_NEEDS})
  qv_label_needs(${arg_LABEL} ${program})

  set(script ${CMAKE_CURRENT_BINARY_DIR}/${program}_list.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "include(\"${PROJECT_SOURCE_DIR}/cmake/ListTests.cmake\")
qv_list_tests(\"${PROJECT_SOURCE_DIR}/tools/run-test\" \"$<TARGET_FILE:${program}>\" ${arg_LABEL} ${QV_TEST_SECONDS} \"${arg_FIXTURES}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Makes `./dev test <label>` build the targets.
function(qv_label_needs label)
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${ARGN})
endfunction()
