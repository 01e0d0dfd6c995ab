// One attempt to connect: search, perhaps start a server, log in, perhaps start the database.
#pragma once

#include "connect/connect.h"
#include "request/client_connection.h"

namespace qv {

struct a_attempt_outcome {
    worker_result result = worker_result::connect_failed;
    Ref<c_client_connection> connection = nullptr;  // set exactly when the result is `ok` or `warning`

    // The failure may be that of a local server that is just starting or stopping, which a new attempt gets past.
    bool worth_retrying = false;
};

// After a failure nothing is left open, and a server that the attempt started has been asked to stop.
[[nodiscard]] a_attempt_outcome i_cs_Connect(a_request_status& status, a_connect_record& record, connect_depth depth);

}  // namespace qv
