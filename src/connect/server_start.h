// Starting a personal server on this computer.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct a_client_state;
struct a_conn_parm_set;
struct a_request_status;
enum class worker_result : uint8_t;

struct a_start_server_record {
    a_client_state& client;
    a_conn_parm_set& parms;
    bool suppress_ha = false;  // leaves out the switch -ha, by which a server knows that a connect started it

    // Set by the call.
    bool server_answered = false;  // one was running already, and nothing was started
    uint32_t process_id = 0;       // of the server that was started
    std::string server_name = {};  // the name that the started server goes by, when the parameters tell
};

enum class server_probe : bool { skip, first };

// Starts the server and waits, without a time limit, until it reports or ends. With `server_probe::first`, a server of
// that name that is already running is an error.
[[nodiscard]] worker_result i_cs_StartEngine(a_request_status& status, a_start_server_record& record,
                                             server_probe probe);

// As i_cs_StartEngine; probes first unless ForceStart is true.
[[nodiscard]] worker_result i_cs_StartEngineFromParams(a_request_status& status, a_start_server_record& record);

}  // namespace qv
