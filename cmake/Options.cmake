add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
add_link_options(-static -fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va)

if(QV_CHECKED)
  add_compile_definitions(QV_CHECKED _GLIBCXX_ASSERTIONS)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Og> $<$<COMPILE_LANGUAGE:C,CXX>:-g1>)
else()
  add_compile_definitions(NDEBUG)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-O2>)
endif()

# For all code of our own.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:C,CXX>:-Wall;-Wextra;-Werror;-Wno-missing-field-initializers>")

# For the code that ships.
add_library(qv_library_options INTERFACE)
target_link_libraries(qv_library_options INTERFACE qv_warnings)
target_compile_options(qv_library_options INTERFACE
  -fno-exceptions -fno-rtti -fstack-protector-strong -Wconversion -Wno-sign-conversion -Wshadow=local
  -Wnon-virtual-dtor -Wimplicit-fallthrough)
if(QV_CHECKED)
  target_compile_options(qv_library_options INTERFACE -fsanitize=undefined -fsanitize-undefined-trap-on-error)
endif()
