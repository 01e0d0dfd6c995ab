# Settings that replace defaults of src/utils/deployment.h.

set(QV_ENCRYPTED_PASSWORD_TABLE "" CACHE STRING
    "The 14 bytes that decode EncryptedPassword, as 28 hexadecimal digits; empty for those in src/utils/deployment.h")

if(NOT QV_ENCRYPTED_PASSWORD_TABLE STREQUAL "")
  string(REPEAT "[0-9A-Fa-f]" 28 table_pattern)
  if(NOT QV_ENCRYPTED_PASSWORD_TABLE MATCHES "^${table_pattern}$")
    message(FATAL_ERROR "QV_ENCRYPTED_PASSWORD_TABLE must be exactly 28 hexadecimal digits")
  endif()
  string(REGEX REPLACE "(..)" "0x\\1," table_bytes "${QV_ENCRYPTED_PASSWORD_TABLE}")
  add_compile_definitions("QV_ENCRYPTED_PASSWORD_TABLE=${table_bytes}")
endif()
