# The libraries that play what lies outside QVLIB. Each lands in standins/<FOLDER>/ of the build directory, where
# nothing finds it until a test asks for it, or with IN_BIN beside the shipped files.

macro(qv_standin_directory variable)
  if(arg_IN_BIN)
    set(${variable} ${PROJECT_BINARY_DIR}/bin)
  else()
    set(${variable} ${PROJECT_BINARY_DIR}/standins/${arg_FOLDER})
  endif()
endmacro()

# qv_add_fake_dll(<target> FILE <name without .dll> FOLDER <folder> SOURCES <files>... [LIBRARIES <libraries>...])
# An ordinary Windows DLL.
function(qv_add_fake_dll target)
  cmake_parse_arguments(arg "IN_BIN" "FILE;FOLDER" "SOURCES;LIBRARIES" ${ARGN})
  qv_standin_directory(directory)
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE qv_warnings ${arg_LIBRARIES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_FILE} LIBRARY_OUTPUT_DIRECTORY ${directory})
endfunction()

# qv_add_bridge(<target> FILE <name without .dll> FOLDER <folder> SOURCE <C or C++ file> EXPORTS <.spec file>
#               [OPTIONS <compiler options>...] [LIBRARIES <host libraries>...] [DEPENDS <headers>...])
# A Winelib DLL that gives a library of the host a Windows face through ms_abi functions.
function(qv_add_bridge target)
  cmake_parse_arguments(arg "IN_BIN" "FILE;FOLDER;SOURCE;EXPORTS" "OPTIONS;LIBRARIES;DEPENDS" ${ARGN})
  qv_standin_directory(directory)
  find_program(QV_WINEGCC NAMES winegcc winegcc-stable REQUIRED)
  cmake_path(ABSOLUTE_PATH arg_SOURCE)
  cmake_path(ABSOLUTE_PATH arg_EXPORTS)
  list(TRANSFORM arg_LIBRARIES PREPEND -l)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}.dir)
  file(MAKE_DIRECTORY ${work} ${directory})
  add_custom_command(
    OUTPUT ${directory}/${arg_FILE}.dll
    COMMAND gcc -c -O2 -fPIC -Wall -Wextra -Werror ${arg_OPTIONS} ${arg_SOURCE} -o bridge.o
    COMMAND ${QV_WINEGCC} -m64 -shared bridge.o ${arg_EXPORTS} ${arg_LIBRARIES} -o ${arg_FILE}.dll
    COMMAND ${CMAKE_COMMAND} -E rename ${arg_FILE}.dll.so ${directory}/${arg_FILE}.dll
    DEPENDS ${arg_SOURCE} ${arg_EXPORTS} ${arg_DEPENDS}
    WORKING_DIRECTORY ${work}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${directory}/${arg_FILE}.dll)
endfunction()
