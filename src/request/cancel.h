// The end of every request, and the cancel from another thread that may race with it. The two meet in the connection's
// atomic request flags; no lock is involved.
#pragma once

#include <cstdint>

namespace qv {

class c_client_connection;
struct a_request_status;
enum class worker_result : uint8_t;

// Marks the request finished. When a cancel was sent meanwhile, waits for its acknowledgement and turns the result
// into `cancelled`, even for a request that completed.
[[nodiscard]] worker_result i_cs_EndRequest(c_client_connection& connection, worker_result result);

// For any thread that holds a reference to the connection. True when a cancel went out: never while no request runs,
// and at most once for a request.
[[nodiscard]] bool i_cs_CancelRequest(c_client_connection& connection);

// Clears the request-active word and waits until no other thread is sending a cancel. From then on none will use the
// stream connection, so it may be released.
void i_cs_ShutOutCancel(c_client_connection& connection);

// The bookkeeping after the server acknowledged a cancel: clears the request flags, gives up the outstanding prefetch,
// whose reply the acknowledgement swallowed, and puts all cursor positions again. Fails only when such a put does.
[[nodiscard]] worker_result i_cs_CancelAcknowledged(c_client_connection& connection);

// One round trip that does nothing.
[[nodiscard]] worker_result i_cs_Ping(c_client_connection& connection, a_request_status& status);

}  // namespace qv
