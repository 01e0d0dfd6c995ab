/*
 * Sends the requests that find or stop a server and start or stop a database. They share one
 * exchange: begin the request, write its items, send, read the reply, then hand the result to the
 * step that resynchronises the stream. Each request supplies two callables, one that writes items
 * and one that reads the reply, and the reader runs only after a send that returned ok.
 */
#include "connect/control_requests.h"

#include <array>

#include "parameters/conn_parms.h"
#include "request/frame.h"

namespace qv {
namespace {

// Unlike other replies, these are not checked for having ended: a server may drop the link right behind them, and that
// must not replace its answer.
template <class Put, class Read>
worker_result run_control_request(c_client_connection& connection, a_request_status& status,
                                  outstanding_prefetch prefetch, Put put_request, Read read_reply) {
    ItemWriter out{connection, status};
    // A failure to begin is stored in the writer instead of being returned here. put_request
    // therefore runs in either case, and the check of send() is the one early exit.
    if (out.ok()) out.fail(i_cs_BeginRequest(connection, status, prefetch));
    put_request(out);
    if (const worker_result sent = out.send(); sent != worker_result::ok) return sent;
    return i_cs_ResyncAfterProtocolError(connection, status, read_reply());
}

// The mode travels as a single byte, so the values of stop_mode are part of the protocol and must
// not be renumbered.
ItemWriter& put_stop(ItemWriter& out, item_tag request, stop_mode mode) {
    return out.bytes(request, std::array{to_underlying(mode)}, scrambling::on);
}

}  // namespace

worker_result i_cs_FindEngineRequest(c_client_connection& connection, a_request_status& status,
                                     uint16_t& server_flags) {
    uint32_t flags = 0;
    const worker_result result = run_control_request(
        connection, status, outstanding_prefetch::complete, [](ItemWriter& out) { out.put(item_tag::find_server); },
        [&] {
            return i_cs_ReadReplyTail(connection, status, {{count_slot::server_flags, flags}});
        });
    // The count arrives in 32 bits and only the low 16 are kept, so 0x12345 would become 0x2345.
    // The caller's variable is written on failure too, with 0 if no count was read.
    server_flags = static_cast<uint16_t>(flags);
    return result;
}

worker_result i_cs_StartDatabaseRequest(c_client_connection& connection, a_request_status& status,
                                        a_conn_parm_set& parms) {
    // This changes the caller's set, and must come before the set is turned into text or the
    // server would not see the default. An AutoStop that is already set, even to false, is kept.
    if (!conn_parm_is_set(parms, conn_keyword::AutoStop)) conn_parm_set_bool(parms, conn_keyword::AutoStop, true);
    const std::string parameters = conn_parms_to_string(parms);
    return run_control_request(
        connection, status, outstanding_prefetch::complete,
        [&](ItemWriter& out) { out.text(item_tag::start_database, parameters, scrambling::on); },
        [&] { return i_cs_ReadStatusOnly(connection, status); });
}

// Unlike the other requests here, this one discards an outstanding prefetch instead of completing
// it.
worker_result i_cs_StopEngineRequest(c_client_connection& connection, a_request_status& status, stop_mode mode) {
    return run_control_request(
        connection, status, outstanding_prefetch::discard,
        [mode](ItemWriter& out) { put_stop(out, item_tag::stop_server, mode); },
        [&] { return i_cs_ReadStatusOnly(connection, status); });
}

worker_result i_cs_StopDatabaseRequest(c_client_connection& connection, a_request_status& status,
                                       std::string_view database, stop_mode mode, bool& ended_unanswered) {
    const auto put_request = [&](ItemWriter& out) {
        put_stop(out, item_tag::stop_database, mode).text(item_tag::string, database, scrambling::on);
    };
    const auto read_reply = [&] {
        const worker_result answer = i_cs_GetStatus(connection, status);
        // Written only once a reply is being read. If beginning or sending fails, the caller's
        // variable keeps its old value, so the caller must initialise it.
        ended_unanswered = answer == worker_result::connection_lost;
        if (!in_step(answer)) return answer;
        const worker_result counted = i_cs_ReadCounts(connection, status);
        // The status is the real answer and the counts merely follow it. A warning followed by
        // readable counts stays a warning; only counts that leave the stream out of step replace
        // it.
        return in_step(counted) ? answer : counted;
    };
    return run_control_request(connection, status, outstanding_prefetch::complete, put_request, read_reply);
}

}  // namespace qv
