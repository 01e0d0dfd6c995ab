// The frame of every request: activate, begin, put and send, read the reply, check its end, end. A worker is normally
// one call of run_request; those that have work to do between the steps call the steps themselves.
#pragma once

#include "request/cancel.h"
#include "request/connection_cursors.h"
#include "request/item_writer.h"
#include "request/reply.h"

namespace qv {

// Marks a request as running, which lets other threads cancel it. False when the connection is closed.
[[nodiscard]] bool i_cs_ActivateRequest(c_client_connection& connection);

// Puts the cursor positions that the server has yet to learn, and gets an outstanding prefetch reply out of the way.
[[nodiscard]] worker_result i_cs_BeginRequest(c_client_connection& connection, a_request_status& status,
                                              outstanding_prefetch prefetch = outstanding_prefetch::complete);

// Leaves the stream at the end of the reply: checks that a reply that was understood has no more to it, and discards
// the rest of one that was not.
[[nodiscard]] worker_result i_cs_FinishReply(c_client_connection& connection, a_request_status& status,
                                             worker_result result);

// One round trip. `put_request` takes an ItemWriter; `read_reply` takes nothing and returns a worker result.
template <class Put, class Read>
[[nodiscard]] worker_result exchange_items(c_client_connection& connection, a_request_status& status, Put&& put_request,
                                           Read&& read_reply) {
    ItemWriter out{connection, status};
    put_request(out);
    if (const worker_result sent = out.send(); sent != worker_result::ok) return sent;
    return i_cs_FinishReply(connection, status, read_reply());
}

// A whole request around one round trip.
template <class Put, class Read>
[[nodiscard]] worker_result run_request(c_client_connection& connection, a_request_status& status, Put&& put_request,
                                        Read&& read_reply,
                                        outstanding_prefetch prefetch = outstanding_prefetch::complete) {
    if (!i_cs_ActivateRequest(connection)) return worker_result::connection_lost;
    worker_result result = i_cs_BeginRequest(connection, status, prefetch);
    if (result == worker_result::ok) result = exchange_items(connection, status, put_request, read_reply);
    return i_cs_EndRequest(connection, result);
}

// A whole request whose reply is a tail and nothing else.
template <class Put>
[[nodiscard]] worker_result run_simple_request(c_client_connection& connection, a_request_status& status,
                                               Put&& put_request, CountTargets counts = {}) {
    return run_request(connection, status, put_request, [&] { return i_cs_ReadReplyTail(connection, status, counts); });
}

}  // namespace qv
