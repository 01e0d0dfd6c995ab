// The exports that read and change settings. Unlike other calls they run no callbacks and leave the counters alone.
#include <array>
#include <span>

#include "esql/api_call.h"
#include "qvlib.h"
#include "request/setting_requests.h"
#include "streams/app_connect.h"
#include "streams/streams.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

// A client's client_type_name points at these literals, so an entry must have static storage.
constexpr std::array client_type_names{"OrlimarJDBC", "PHP", "PerlDBD", "DBEXPRESS"};

// `body` gets the context with a fresh SQLCODE. Refused arguments leave an earlier code in place, and still fail.
template <class Body>
bool property_call(SQLCA* sqlca, bool arguments_valid, Body body) {
    const AcquiredContext acquired{sqlca};
    if (!acquired) return false;
    if (!arguments_valid) {
        sqlca_set_error(*sqlca, sqlcode::invalid_parameter);
        return false;
    }
    sqlca_reset_code(*sqlca);
    body(acquired.context());
    // The outcome is read from the SQLCA, so whatever the body calls has to report its failure
    // there.
    return sqlca_succeeded(*sqlca);
}

template <class Worker, class... Args>
bool run_if_connected(a_sqlca_context& context, Worker worker, Args... arguments) {
    if (context.current_connection() != nullptr) return run_request(context, worker, arguments...);
    sqlca_set_error(context.sqlca, sqlcode::not_connected);
    return false;
}

// Gives i_cs_TimeChange the signature that run_request calls, with a status it has no use for.
worker_result send_time_change(c_client_connection& connection, a_request_status& /*status*/) {
    return i_cs_TimeChange(connection);
}

worker_result conn_get_property_text(c_client_connection& connection, a_request_status& /*status*/,
                                     std::span<char> out) {
    // The context may still hold a connection that has been lost, so the stream is asked for its
    // peer only while connected.
    if (!connection.connected()) return worker_result::connection_lost;
    str_copy_bounded(out, StrmGetPeerAddressText(connection.stream()));
    return worker_result::ok;
}

void get_property(a_sqlca_context& context, int32_t property, std::span<char> out) {
    // Needs room for at least one byte, which db_get_property ensures, and leaves an empty text if
    // the request then fails.
    out.front() = '\0';
    switch (property) {
        case QV_GET_PEER_ADDRESS: run_if_connected(context, conn_get_property_text, out); break;
        // Unlike the address, the version needs no connection.
        case QV_GET_LIBRARY_VERSION: str_copy_bounded(out, client_version_text); break;
        default: sqlca_set_error(context.sqlca, sqlcode::invalid_parameter);
    }
}

// Once a name has been accepted it stays, and any further value passes.
bool client_set_api_name(a_client_state& client, std::string_view value) {
    for (const char* name : client_type_names) {
        const char* unset = nullptr;
        // Only a name still unset is filled, by whichever thread comes first, and in the table's
        // spelling: php stores PHP. A later perldbd leaves PHP in place, yet the function returns
        // true.
        if (equal_ignoring_case(value, name)) client.client_type_name.compare_exchange_strong(unset, name);
    }
    return client.client_type_name != nullptr;
}

bool has_text(const char* text) {
    return text != nullptr && *text != '\0';
}

}  // namespace
}  // namespace qv

using namespace qv;

int db_time_change(SQLCA* sqlca) {
    return property_call(sqlca, true, [](a_sqlca_context& context) { run_if_connected(context, send_time_change); });
}

int db_change_char_charset(SQLCA* sqlca, const char* charset) {
    // A null or empty charset is refused before a connection is looked for.
    return property_call(sqlca, has_text(charset),
                         [&](a_sqlca_context& context) { run_if_connected(context, i_cs_ChangeCharCharset, charset); });
}

int db_change_nchar_charset(SQLCA* sqlca, const char* charset) {
    return property_call(sqlca, has_text(charset), [&](a_sqlca_context& context) {
        // A warning may have come with the loss of the connection.
        if (run_if_connected(context, i_cs_ChangeNcharCharset, charset) && context.current_connection() != nullptr) {
            // The record keeps its own copy of the width, which has to follow the connection's
            // after the change.
            context.current_record->nchar_width = context.current_connection()->char_width;
        }
    });
}

int db_get_property(SQLCA* sqlca, int32_t property, char* buffer, int32_t size) {
    // The size must be tested before the cast below, which would turn -1 into a huge length.
    return property_call(sqlca, buffer != nullptr && size > 0, [&](a_sqlca_context& context) {
        get_property(context, property, {buffer, static_cast<size_t>(size)});
    });
}

int db_set_property(SQLCA* sqlca, uint32_t property, const char* value) {
    return property_call(sqlca, value != nullptr, [&](a_sqlca_context& context) {
        // The property is tested first, so an unknown one leaves the name alone. The name belongs
        // to the client, so no connection is needed.
        if (property != QV_SET_CLIENT_TYPE || !client_set_api_name(*context.client, value)) {
            sqlca_set_error(context.sqlca, sqlcode::invalid_parameter);
        }
    });
}
