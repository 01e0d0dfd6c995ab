// Connecting and disconnecting by name, within a call. The null name is that of the unnamed connection.
#pragma once

#include "esql/context.h"
#include "parameters/conn_parms.h"

namespace qv {

// Resets the status and fills a fresh set; null is the empty string. False, with the error and its explanation in the
// SQLCA, when the string is malformed.
[[nodiscard]] bool parse_connection_string(a_sqlca_context& context, a_conn_parm_set& parms, const char* text);

// Connects, and makes that the current connection. An older one of the same name is disconnected without a word.
bool connect_with_parms(a_sqlca_context& context, const char* name, a_conn_parm_set& parms);
bool connect_with_parms(a_sqlca_context& context, const char* name, const char* connection_string);

// After an error other than a broken conversation the name stays taken, without a connection. The name may be the
// record's own.
void disconnect_named(a_sqlca_context& context, const char* name);

// Here "all" stands for every connection, up to the first error, and null for the current one, if there is one.
void disconnect_named_or_all(a_sqlca_context& context, const char* name);

}  // namespace qv
