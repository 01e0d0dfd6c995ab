# What builds for this machine with its own compiler, apart from the Windows configurations: the library's sources that
# compile without Windows, and the measure of its reply path. The fuzz targets and the host measure both take them from
# here, each with the compiler options of its own build, so that their lists cannot drift apart. Expects QV_ROOT.

# Everything of the library that compiles without Windows: the folders that call it are left out, except for the
# parsers that live among them. A new source that calls Windows outside these folders must be left out here too.
file(GLOB_RECURSE qv_host_library_sources CONFIGURE_DEPENDS RELATIVE ${QV_ROOT} ${QV_ROOT}/src/*.cpp)
list(FILTER qv_host_library_sources EXCLUDE REGEX
     "^src/(esql|connect)/|^src/utils/os/|^src/security/login/|^src/streams/utils/(inter_process|shared_section)\\.cpp$")
list(FILTER qv_host_library_sources EXCLUDE REGEX "^src/streams/transport/(ports\\.cpp|net/|tcp/|spx/|ldap/|shm/)")
list(TRANSFORM qv_host_library_sources PREPEND ${QV_ROOT}/)
list(APPEND qv_host_library_sources
     ${QV_ROOT}/src/utils/os/ansi_text.cpp
     ${QV_ROOT}/src/utils/os/heap.cpp
     ${QV_ROOT}/src/utils/os/recursive_mutex.cpp
     ${QV_ROOT}/src/streams/transport/net/ip_literal.cpp
     ${QV_ROOT}/src/streams/transport/tcp/options.cpp
     ${QV_ROOT}/src/streams/transport/tcp/packet_framer.cpp
     ${QV_ROOT}/src/streams/transport/spx/options.cpp)

# The server's side of the protocol, as the test peers speak it.
set(qv_host_peer_wire_sources
    ${QV_ROOT}/tests/support/wire/channel.cpp
    ${QV_ROOT}/tests/support/wire/discovery.cpp
    ${QV_ROOT}/tests/support/wire/items.cpp
    ${QV_ROOT}/tests/support/wire/packet.cpp
    ${QV_ROOT}/tests/support/wire/terms.cpp)

# qv_host_library(NAME): the library as the static library NAME, with the message names that the library's own build
# generates, and the system services that the host plays.
function(qv_host_library name)
  set(message_ids ${PROJECT_BINARY_DIR}/generated/utils/message_ids.h)
  if(NOT TARGET qv_host_message_ids)
    add_custom_command(OUTPUT ${message_ids}
                       COMMAND ${QV_ROOT}/tools/generate-messages names ${QV_ROOT}/resources/messages.txt ${message_ids}
                       DEPENDS ${QV_ROOT}/resources/messages.txt ${QV_ROOT}/tools/generate-messages)
    add_custom_target(qv_host_message_ids DEPENDS ${message_ids})
  endif()
  add_library(${name} STATIC ${qv_host_library_sources} ${QV_ROOT}/tests/fuzz/host_services.cpp)
  target_include_directories(${name} PUBLIC ${QV_ROOT}/src ${QV_ROOT}/include ${PROJECT_BINARY_DIR}/generated
                                            ${QV_ROOT}/tests)
  target_compile_options(${name} PUBLIC -fno-rtti -w)
  target_link_libraries(${name} PUBLIC z pthread)
  add_dependencies(${name} qv_host_message_ids)
endfunction()

# qv_host_row_decode(NAME LIBRARY): the measure of the reply path, bench/host, linked with a library that
# qv_host_library made.
function(qv_host_row_decode name library)
  file(GLOB sources CONFIGURE_DEPENDS ${QV_ROOT}/bench/host/*.cpp)
  add_executable(${name} ${sources} ${QV_ROOT}/bench/replies.cpp ${QV_ROOT}/bench/replayer.cpp
                         ${QV_ROOT}/bench/report.cpp ${qv_host_peer_wire_sources})
  target_include_directories(${name} PRIVATE ${QV_ROOT}/bench)
  target_link_libraries(${name} PRIVATE ${library})
endfunction()
