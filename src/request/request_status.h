// The outcome of one request or one exported call. An error, once recorded, stays; a warning gives way only to an
// error.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "request/sqlcode.h"
#include "request/sqlstate.h"
#include "request/worker_result.h"
#include "utils/bytes.h"
#include "utils/try_vector.h"

namespace qv {

class MessageSource;
class c_client_connection;
struct a_client_state;

struct a_status_codes {
    sqlcode code = sqlcode::ok;
    a_sqlstate state = sqlstate_ok;
    a_sqlstate odbc3_state = sqlstate_ok;
    a_sqlstate odbc2_state = sqlstate_ok;
};

// The codes that a reader of a status record insists on.
enum class status_detail : bool { code_and_state, all_states };

// The codes in the data of a status record; nothing when it is too short.
[[nodiscard]] std::optional<a_status_codes> parse_status_codes(Bytes data,
                                                               status_detail detail = status_detail::all_states);

// Moving a status moves its message with it.
struct a_request_status : a_status_codes {
    // A status without an owner is one that the library keeps to itself.
    explicit a_request_status(a_client_state& global_client, SQLCA* owning_sqlca = nullptr)
        : owner{owning_sqlca}, client{&global_client} {}

    [[nodiscard]] bool has_error() const { return is_error(code); }
    [[nodiscard]] bool has_warning() const { return is_warning(code); }

    // `ok`, `error` or `warning`, as the SQLCODE has it.
    [[nodiscard]] worker_result result() const;

    // The message's arguments as consecutive zero-terminated strings; empty when there are none.
    [[nodiscard]] std::string_view argument_block() const { return {arguments.data(), arguments.size()}; }

    // The zero-terminated text that the server sent, or null.
    [[nodiscard]] const char* message_text() const { return text.data(); }

    // The source that formats the message: the connection's own, else the global client's.
    [[nodiscard]] const MessageSource* message_source() const;

    // Stores the codes whatever was recorded before.
    void overwrite_codes(const a_status_codes& codes) { a_status_codes::operator=(codes); }

    SQLCA* owner;
    a_client_state* client;
    // A reply closed cursors, so the statements that were waiting for them can be dropped.
    bool deferred_drop = false;
    // Shared, because the message may be asked for after the connection has gone.
    std::shared_ptr<const MessageSource> connection_messages;
    TryVector<char> arguments;
    TryVector<char> text;
};

// Nothing is recorded afterwards. Messages will be formatted for the connection, when one is given and connected.
void request_status_reset(a_request_status& status, const c_client_connection* connection = nullptr);

// Frees the arguments and the text.
void request_status_free_message(a_request_status& status);

// Messages will be formatted for the global client again.
void request_status_clear_message_table(a_request_status& status);

// Records one of the library's own errors or warnings with the states of its row in the error table.
void request_status_set_error(a_request_status& status, sqlcode code);

// Records codes from the server and leaves the message to the caller. False when what the status holds has precedence.
bool request_status_set_codes(a_request_status& status, const a_status_codes& codes);

// Moves the codes and the message of `source`, unless what `destination` holds has precedence. Either way `source` is
// left without a message.
void request_status_take(a_request_status& destination, a_request_status& source);

// Appends one message argument. Without memory the status loses all its arguments and the answer is false.
bool request_status_add_param(a_request_status& status, std::string_view argument);

// As request_status_set_error, for a worker that ends with it.
[[nodiscard]] worker_result record_error(a_request_status& status, sqlcode code);
[[nodiscard]] worker_result record_warning(a_request_status& status, sqlcode code);

}  // namespace qv
