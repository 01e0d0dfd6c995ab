#pragma once

#include "esql/jni/java.h"
#include "request/request_status.h"

namespace qv {

// Raises the logon dialog's exception for what the status holds, with the status's message. False, raising nothing,
// for success and for the warnings about charset and language.
[[nodiscard]] bool jni_throw_for_sqlcode(JNIEnv& env, const JavaStrings& strings, const a_request_status& status);

}  // namespace qv
