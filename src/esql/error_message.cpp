// The text of an SQLCODE.
#include <cstdio>
#include <cstdlib>
#include <span>

#include "esql/api_call.h"
#include "esql/global_client.h"
#include "qvlib.h"
#include "request/error_table.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr size_t stop_message_size = 200;

// The status is null when the SQLCA's context is busy or missing.
void write_message(const SQLCA& sqlca, const a_request_status* status, std::span<char> out) {
    // The context may have moved on to another request since this SQLCA was filled. Its ready text
    // is used only while the codes still agree.
    if (status != nullptr && status->code == sqlca_code(sqlca) && status->message_text() != nullptr) {
        str_copy_bounded(out, status->message_text());
        return;
    }
    const a_error_table_row* row = find_error_entry(sqlca_code(sqlca));
    // The reference keeps the client's messages alive while the text is built, even if another
    // thread shuts the library down.
    const Ref client = global_client();
    if (row == nullptr) {
        str_printf(out, "unknown error %d", sqlca.sqlcode);
    } else if (!client) {
        str_printf(out, "QVLib not initialized: error %d", sqlca.sqlcode);
    } else {
        const MessageSource& source = status != nullptr ? *status->message_source() : client->messages;
        msg_get_argv(source, row->message, out, sqlca_arguments(sqlca));
    }
}

}  // namespace
}  // namespace qv

using namespace qv;

char* sqlerror_message(SQLCA* sqlca, char* buffer, uint32_t size) {
    // There is no room even for a terminator, so nothing is written.
    if (buffer == nullptr || size == 0) return buffer;
    // Without an SQLCA the result is this empty string.
    buffer[0] = '\0';
    // Must outlive the call below, which reads the status inside the context.
    const AcquiredContext acquired{sqlca};
    if (sqlca != nullptr) write_message(*sqlca, acquired ? &acquired.context().status : nullptr, {buffer, size});
    return buffer;
}

// Does not return: the process exits after the message is printed.
void sqlstop(SQLCA* sqlca) {
    std::array<char, stop_message_size> text;
    std::fprintf(stderr, "%s\n", sqlerror_message(sqlca, text.data(), text.size()));
    std::exit(-1);
}
