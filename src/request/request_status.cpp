#include "request/request_status.h"

#include <algorithm>
#include <utility>

#include "request/client_connection.h"
#include "request/client_state.h"
#include "request/error_table.h"

namespace qv {
namespace {

// Every state that sorts after this one is of an error class.
constexpr uint32_t last_warning_state = sqlstate_pack("02000");

bool gives_way(const a_request_status& status, bool to_error) {
    return !status.has_error() && (!status.has_warning() || to_error);
}

a_sqlstate read_state(ByteReader& in) {
    a_sqlstate state{};
    std::ranges::copy(text_of(in.bytes(sqlstate_length)), state.begin());
    return state;
}

}  // namespace

std::optional<a_status_codes> parse_status_codes(Bytes data, status_detail detail) {
    ByteReader in{data};
    a_status_codes codes{.code = in.le<sqlcode>(), .state = read_state(in)};
    if (detail == status_detail::all_states) {
        codes.odbc3_state = read_state(in);
        codes.odbc2_state = read_state(in);
    }
    return in.ok() ? std::optional{codes} : std::nullopt;
}

worker_result a_request_status::result() const {
    if (has_error()) return worker_result::error;
    return has_warning() ? worker_result::warning : worker_result::ok;
}

const MessageSource* a_request_status::message_source() const {
    return connection_messages != nullptr ? connection_messages.get() : &client->messages;
}

void request_status_reset(a_request_status& status, const c_client_connection* connection) {
    request_status_free_message(status);
    status.overwrite_codes({});
    if (connection != nullptr && connection->connected()) {
        status.connection_messages = connection->own_messages;
    } else {
        request_status_clear_message_table(status);
    }
}

void request_status_free_message(a_request_status& status) {
    status.arguments.clear();
    status.text.clear();
}

void request_status_clear_message_table(a_request_status& status) {
    status.connection_messages.reset();
}

void request_status_set_error(a_request_status& status, sqlcode code) {
    const a_error_table_row* row = find_error_entry(code);
    if (row == nullptr || !gives_way(status, row->state > last_warning_state)) return;
    request_status_free_message(status);
    status.overwrite_codes({.code = code,
                            .state = sqlstate_unpack(row->state),
                            .odbc3_state = sqlstate_unpack(row->odbc3_state),
                            .odbc2_state = sqlstate_unpack(row->odbc2_state)});
}

bool request_status_set_codes(a_request_status& status, const a_status_codes& codes) {
    if (!gives_way(status, is_error(codes.code))) return false;
    status.overwrite_codes(codes);
    return true;
}

void request_status_take(a_request_status& destination, a_request_status& source) {
    if (source.code != sqlcode::ok && request_status_set_codes(destination, source)) {
        destination.arguments = std::move(source.arguments);
        destination.text = std::move(source.text);
    }
    request_status_free_message(source);
}

bool request_status_add_param(a_request_status& status, std::string_view argument) {
    const bool added = status.arguments.append(terminated_text_of(bytes_of(argument))) && status.arguments.grow(1);
    if (!added) status.arguments.clear();
    return added;
}

worker_result record_error(a_request_status& status, sqlcode code) {
    request_status_set_error(status, code);
    return worker_result::error;
}

worker_result record_warning(a_request_status& status, sqlcode code) {
    request_status_set_error(status, code);
    return worker_result::warning;
}

}  // namespace qv
