#include "request/cancel.h"

#include "request/client_state.h"
#include "request/cursor/prefetch.h"
#include "request/frame.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr uint32_t canceller_poll_ms = 10;
constexpr Flags<request_flag> cancel_flags{request_flag::cancel_sent, request_flag::cancel_being_sent};

// While a cancel is unacknowledged the stream drops all that arrives, so its next item is the acknowledgement.
worker_result await_acknowledgement(c_client_connection& connection) {
    a_item item;
    if (SQLPresReceiveAcknowledgement(connection.stream(), item) != pres_result::cancelled)
        return worker_result::connection_lost;
    const worker_result result = i_cs_CancelAcknowledged(connection);
    return result == worker_result::ok ? worker_result::cancelled : result;
}

}  // namespace

// The request clears its active word and then looks at the flags; the canceller sets the flags and then looks at the
// word. So at least one of them sees the other.
void i_cs_ShutOutCancel(c_client_connection& connection) {
    connection.request_active = false;
    while (connection.request_flags.has(request_flag::cancel_being_sent)) sleep_ms(canceller_poll_ms);
}

bool i_cs_CancelRequest(c_client_connection& connection) {
    if (!connection.connected() || !connection.request_active) return false;
    if (!connection.request_flags.set_if_empty(cancel_flags)) return false;
    const bool sent = connection.request_active && SQLPresCancel(connection.stream()) == pres_result::ok;
    connection.request_flags.clear(sent ? request_flag::cancel_being_sent : cancel_flags);
    return sent;
}

worker_result i_cs_CancelAcknowledged(c_client_connection& connection) {
    i_cs_ShutOutCancel(connection);
    connection.request_flags.clear(request_flag::cancel_sent);
    if (connection.prefetch_owner != nullptr) {
        i_cs_DiscardPrefetchedRows(*connection.prefetch_owner);
        i_cs_SetPrefetchCursor(connection, nullptr);
    }
    return i_cs_SyncCursorPositions(connection, nullptr, position_reports::all);
}

worker_result i_cs_EndRequest(c_client_connection& connection, worker_result result) {
    if (connection_gone(result) || result == worker_result::cancelled) return result;
    if (connection.client.out_of_memory) {
        a_request_status unread{connection.client};
        return i_cs_FailConnection(connection, unread);
    }
    i_cs_ShutOutCancel(connection);
    if (!connection.request_flags.has(request_flag::cancel_sent)) return result;
    return connection.connected() ? await_acknowledgement(connection) : worker_result::connection_lost;
}

worker_result i_cs_Ping(c_client_connection& connection, a_request_status& status) {
    return run_request(
        connection, status, [](ItemWriter& out) { out.put(item_tag::ping); },
        [&] { return i_cs_ExpectItem(connection, status, item_tag::ping); });
}

}  // namespace qv
