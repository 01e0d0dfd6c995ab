// One connection to a database server, as the request layer sees it.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>

#include "request/bind_list.h"
#include "request/request_status.h"
#include "utils/debug_log.h"
#include "utils/flags.h"
#include "utils/ref.h"
#include "utils/try_vector.h"

namespace qv {

class c_strm_sconn;
struct a_cursor_state;

enum class connection_flag : uint32_t {
    multi_row_fetch = 0x1,
    charset_given = 0x2,
    // Every column of the described statement has a bounded length, so the described row size is usable.
    described_row_bounded = 0x8,
    // The describe cache holds the complete output description of the described statement.
    description_cached = 0x10,
    lazy_close = 0x20,
    // While the first is set, a status that says "not executed" sets the second instead of being recorded.
    watch_not_executed = 0x40,
    not_executed_seen = 0x80,
    // No request has run since the transaction ended, so a commit or rollback need not be sent.
    nothing_to_commit = 0x100,
    prefetch_limit_logged = 0x200,
    // The server has broken off a reply; the connection lasts only until the reason is read.
    interrupted = 0x400,
};

enum class request_flag : uint32_t { cancel_sent = 0x2, cancel_being_sent = 0x4 };

struct a_protocol_version {
    uint8_t major = 0;
    uint16_t minor = 0;

    auto operator<=>(const a_protocol_version&) const = default;
};

struct a_server_version {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t third = 0;
    uint16_t build = 0;

    auto operator<=>(const a_server_version&) const = default;
};

// Every holder keeps a Ref. Closing a connection, on purpose or by a failed request, frees its resources but drops no
// reference: the object stays, and answers every request with `connection_lost`.
//
// One request runs at a time, and only its thread touches the members that are not atomic.
class c_client_connection final : public RefCounted {
public:
    static constexpr uint16_t default_prefetch_rows = 10;

    // Takes over the stream connection.
    c_client_connection(a_client_state& owner, c_strm_sconn& stream);

    [[nodiscard]] bool connected() const { return connected_; }

    // Only while connected.
    [[nodiscard]] c_strm_sconn& stream() const { return stream_; }

    a_client_state& client;
    // May be null.
    Ref<DebugLogClient> log;
    // Formats messages in the server's charset. Null when there was no memory for it; the global client's serves then.
    std::shared_ptr<MessageSource> own_messages;

    a_protocol_version protocol;
    a_server_version server_version;
    uint32_t connection_number = 0;
    uint16_t prefetch_rows = default_prefetch_rows;
    // The bytes of one code unit in the NCHAR charset.
    uint16_t char_width = 1;
    Flags<connection_flag> flags{connection_flag::multi_row_fetch};
    // Whether a fetched row whose values need no call of their own is taken straight from the packet. Only tests turn
    // it off, to compare that reader with the general one.
    bool rows_in_place = true;

    // Shared with a thread that cancels.
    AtomicFlags<request_flag> request_flags;
    std::atomic<bool> request_active = false;

    // The open cursors, newest first.
    TryVector<a_cursor_state*> cursors;
    // The cursors that executed statements have touched, whose prefetched rows may therefore be stale.
    TryVector<uint32_t> cursor_ids;
    // The cursor whose prefetch reply is outstanding.
    a_cursor_state* prefetch_owner = nullptr;

    std::unique_ptr<a_bind_list> describe_cache;
    uint32_t described_statement_id = 0;
    uint32_t described_row_size = 0;

private:
    friend void i_cs_FreeConnectionResources(c_client_connection& connection);

    // Closes the connection if nobody has.
    ~c_client_connection() override;

    c_strm_sconn& stream_;
    std::atomic<bool> connected_ = true;
};

// The message context is handed to the server-message callback.
[[nodiscard]] Ref<c_client_connection> i_cs_NewConnection(c_strm_sconn& stream, a_client_state& owner,
                                                          void* message_context);

// Drops the stream connection without telling the server, and frees the resources. Harmless when already closed.
void i_cs_CloseConnection(c_client_connection& connection, a_request_status& status);

// Frees what the cursors and the describe cache hold, and marks the connection closed. The stream connection is the
// caller's to release.
void i_cs_FreeConnectionResources(c_client_connection& connection);

// The describe cache, emptied, and created if need be; null without memory.
[[nodiscard]] a_bind_list* i_cs_ResetDescribeCache(c_client_connection& connection);

}  // namespace qv
