/*
 * Fits connection parameters to the shared client and carries out its language and debug calls.
 * Applying parameters first brings PrefetchBuffer into range and makes it the limit of the
 * client's prefetch budget, then hands the link options to the streams client, so the transport
 * has to exist by then. Loading a language fills the messages first, because the date names are
 * read from them.
 */
#include "request/client_state.h"

#include <algorithm>
#include <string>

#include "parameters/conn_parms.h"
#include "streams/client.h"
#include "utils/message_ids.h"
#include "utils/value_words.h"

namespace qv {
namespace {

constexpr int32_t smallest_prefetch_buffer = PrefetchBudget::default_limit;

// A bare number below this limit is meant as kilobytes.
constexpr int32_t kilobyte_count_limit = 0x4000;
constexpr int64_t kilobyte = 1024;
constexpr int64_t largest_buffer_from_kilobytes = 0x80'0000;

bool has_size_suffix(std::string_view number) {
    return !number.empty() && size_suffix_shift(number.back()).has_value();
}

int32_t normalise_prefetch_buffer(a_conn_parm_set& parms, const DebugLogClient* log) {
    const int32_t given = conn_parm_get_num(parms, conn_keyword::PrefetchBuffer);
    // A size that is large enough is adopted as it stands, with no log line and no write-back.
    if (given >= smallest_prefetch_buffer) return given;

    int32_t size = smallest_prefetch_buffer;
    // A bare 9000 that is below the smallest buffer means 9,216,000 bytes and is cut to 8,388,608.
    // The 64-bit factor keeps the product from overflowing, and zero or a negative number ends at
    // the smallest size. A number with a suffix has its unit already, so it is not scaled again
    // but raised to the smallest size.
    if (given < kilobyte_count_limit && !has_size_suffix(conn_parm_text(parms, conn_keyword::PrefetchBuffer))) {
        size = static_cast<int32_t>(std::clamp<int64_t>(given * kilobyte, size, largest_buffer_from_kilobytes));
    }
    debug_log_write(log, msg::prefetch_buffer_adjusted, size);
    conn_parm_set_num(parms, conn_keyword::PrefetchBuffer, size);
    return size;
}

a_strm_link_options link_options_of(const a_conn_parm_set& parms) {
    return {
        .comm_buffer_size = static_cast<uint32_t>(conn_parm_get_num(parms, conn_keyword::CommBufferSize)),
        .liveness_timeout = conn_parm_get_num(parms, conn_keyword::LivenessTimeout),
        .idle_timeout = static_cast<uint32_t>(conn_parm_get_num(parms, conn_keyword::IdleTimeout)),
        .packet_dump = std::optional<std::string>{conn_parm_get(parms, conn_keyword::PktDump)},
    };
}

}  // namespace

std::optional<strm_client_kind> client_kind_of(api_kind kind) {
    switch (kind) {
        case api_kind::embedded_sql: return strm_client_kind::embedded_sql;
        case api_kind::odbc: return strm_client_kind::odbc;
        case api_kind::oledb: return strm_client_kind::oledb;
        case api_kind::ado_net: return strm_client_kind::ado_net;
    }
    // Reached by a number cast to the enum that matches none of its names.
    return std::nullopt;
}

a_client_state::a_client_state() = default;

msg_load_result a_client_state::load_language() {
    const msg_load_result result = msg_source_load_language(messages);
    // When the load fails, the date names stay as they were.
    if (result == msg_load_result::loaded) date_names_load(date_names, messages);
    return result;
}

void a_client_state::call_debug_hook(void* context, const char* text) {
    // The hook is read once into a local, so that another thread clearing it between the test and
    // the call cannot cause a call through null.
    if (const a_text_callback hook = hooks.debug_message) hook(static_cast<SQLCA*>(context), text);
}

void client_apply_parms(a_client_state& client, a_conn_parm_set& parms, const DebugLogClient* log) {
    client.prefetch_budget.set_limit(normalise_prefetch_buffer(parms, log));
    StrmSetLinkOptions(client.transport(), link_options_of(parms));
}

}  // namespace qv
