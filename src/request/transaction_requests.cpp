/*
 * Ends transactions and remembers on the connection when there is nothing left to end. Commit and
 * rollback test nothing_to_commit before they send, and set it after a reply that allows it; the
 * second form of commit does neither here.
 */
#include "request/transaction_requests.h"

#include "request/frame.h"

namespace qv {
namespace {

// Older servers do not say whether a commit has left anything to do.
constexpr uint16_t first_minor_with_commit_flag = 10;

worker_result i_cs_GetCommitReply(c_client_connection& connection, a_request_status& status, uint32_t& count) {
    Flags<reply_flag> flags;
    const worker_result result = i_cs_ReadReplyTail(connection, status, {{count_slot::accumulated, count}}, &flags);
    // Below this minor version a missing flag proves nothing, so the commit leaves the mark unset.
    // A failed commit leaves it unset too, so that the next one is not skipped.
    if (result == worker_result::ok && connection.protocol.minor >= first_minor_with_commit_flag &&
        !flags.has(reply_flag::commit_still_needed)) {
        connection.flags.set(connection_flag::nothing_to_commit);
    }
    return result;
}

}  // namespace

worker_result i_cs_Commit(c_client_connection& connection, a_request_status& status, uint32_t& count) {
    // Set before the early return, so that a skipped request reports 0 and not the caller's old
    // number.
    count = 0;
    if (connection.flags.has(connection_flag::nothing_to_commit)) return worker_result::ok;
    return run_request(
        connection, status, [](ItemWriter& out) { out.put(item_tag::commit); },
        [&] { return i_cs_GetCommitReply(connection, status, count); });
}

worker_result i_cs_Rollback(c_client_connection& connection, a_request_status& status, uint32_t& count) {
    count = 0;
    if (connection.flags.has(connection_flag::nothing_to_commit)) return worker_result::ok;
    const auto put = [&](ItemWriter& out) {
        i_cs_DiscardAllPrefetched(connection);
        out.put(item_tag::rollback);
    };
    const auto read = [&] { return i_cs_ReadReplyTail(connection, status, {{count_slot::accumulated, count}}); };
    const worker_result result = run_request(connection, status, put, read, outstanding_prefetch::discard);
    // Unlike a commit, a successful rollback sets the mark whatever the server's version or reply
    // flags.
    if (result == worker_result::ok) connection.flags.set(connection_flag::nothing_to_commit);
    return result;
}

worker_result i_cs_CommitMode2(c_client_connection& connection, a_request_status& status) {
    return run_simple_request(connection, status, [](ItemWriter& out) { out.put(item_tag::commit_mode_2); });
}

}  // namespace qv
