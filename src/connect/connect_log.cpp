/*
 * Creates the debug log from the connection parameters and later writes a recorded error to it as
 * one line of message text.
 */
#include "connect/connect_log.h"

#include <array>

#include "parameters/conn_parms.h"
#include "request/client_state.h"
#include "request/error_table.h"
#include "request/request_status.h"
#include "utils/strings.h"

namespace qv {

Ref<DebugLogClient> connect_log_create(const a_conn_parm_set& parms, a_client_state& client,
                                       const a_request_status& status) {
    const std::optional<std::string_view> file = conn_parm_get(parms, conn_keyword::LogFile);
    // An absent LogFile is passed on as a null pointer, which keeps it apart from a name that is
    // empty.
    const DebugLogSettings settings{.log_file = file ? file->data() : nullptr,
                                    .debug = conn_parm_get_bool(parms, conn_keyword::Debug)};
    return debug_log_client_create(settings, client, status.owner);
}

void i_cs_LogConnectError(const DebugLogClient& log, const a_request_status& status) {
    constexpr size_t max_arguments = 100;
    constexpr size_t line_size = 301;
    if (!log.enabled()) return;

    std::array<char, line_size> line{};
    if (const a_error_table_row* row = find_error_entry(status.code)) {
        // At most the first 100 characters of the argument block reach the message, even if that
        // cuts an argument in two.
        msg_get_argv(status.client->messages, row->message, line, status.argument_block().substr(0, max_arguments));
    } else {
        str_printf(line, "  unknown error %d", to_underlying(status.code));
    }
    // The size passed is the whole array's 301, not the length of the text; the array is zeroed
    // first so that the bytes behind the text are defined.
    debug_log_text(&log, line.data(), line.size());
}

}  // namespace qv
