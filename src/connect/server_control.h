// Finding and stopping servers, and starting and stopping databases. Each works on the caller's connection when that
// leads to the right server, and otherwise on a transient one of its own, for which it changes the parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

class c_client_connection;
struct a_client_state;
struct a_conn_parm_set;
struct a_request_status;
enum class worker_result : uint8_t;

struct a_server_control_record {
    a_client_state& client;
    a_conn_parm_set& parms;

    // The caller's connection, or null. The caller holds a reference to it across the call.
    c_client_connection* connection = nullptr;

    // Set by the call: it worked on that connection, so a failure is that connection's.
    bool used_connection = false;
};

// Without a name, looks for the default server. `server_flags` is 0 unless a server answered.
[[nodiscard]] worker_result i_cs_FindEngine(a_request_status& status, a_client_state& client,
                                            std::optional<std::string_view> server_name, uint16_t& server_flags);

[[nodiscard]] worker_result i_cs_StartDatabase(a_request_status& status, a_server_control_record& record);

// A server that stops may close the connection before it answers, which gives `connection_lost`.
[[nodiscard]] worker_result i_cs_StopEngine(a_request_status& status, a_server_control_record& record);

// Sets the record's connection to null when it has ended. When it ended with its database, that is success.
[[nodiscard]] worker_result i_cs_StopDatabase(a_request_status& status, a_server_control_record& record);

}  // namespace qv
