// The global client: what all SQLCAs and connections of the process share while the library is started.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "qvlib.h"
#include "request/cursor/prefetch_budget.h"
#include "streams/client_setup.h"
#include "utils/date_names.h"
#include "utils/debug_log.h"
#include "utils/etc/collation_storage.h"
#include "utils/etc/locale_cache.h"
#include "utils/language_message_source.h"
#include "utils/memory.h"
#include "utils/os/library.h"
#include "utils/ref.h"

namespace qv {

class c_strm_client;
struct a_conn_parm_set;

// The programming interface on whose behalf the library works.
enum class api_kind : uint32_t { embedded_sql = 1, odbc = 2, oledb = 3, ado_net = 4 };

// What the streams layer and the server are told of it; nothing for a value without a name.
[[nodiscard]] std::optional<strm_client_kind> client_kind_of(api_kind kind);

// Which process, and which copy of the library in it, the client belongs to.
struct a_process_record {
    uint32_t process_id = 0;
    module_handle library_module = nullptr;
};

// The ways from the lower layers to the application's callbacks; null until one of that kind is registered. Each gets
// the SQLCA that made the connection.
struct a_client_hooks {
    std::atomic<a_plain_callback> wait = nullptr;
    std::atomic<a_message_callback> message = nullptr;
    std::atomic<a_text_callback> dropped = nullptr;
    std::atomic<a_text_callback> debug_message = nullptr;
};

// It outlives its connections and logs. Any thread may use it: what changes after the start is atomic or has a lock.
struct a_client_state : RefCounted, DebugLogOwner {
    // Detects the locale. Until `load_language` every message is the empty text.
    a_client_state();

    // Loads the messages of the client's language, and the date names from them.
    [[nodiscard]] msg_load_result load_language();

    // Makes the streams client and starts its controller, unless they are there. The parameters may be null.
    [[nodiscard]] virtual bool create_transport(const a_conn_parm_set* parms) = 0;

    // Only after `create_transport` has succeeded.
    [[nodiscard]] c_strm_client& transport() const { return *streams_client; }

    [[nodiscard]] const CharsetInfo& charset() const { return locale.client_charset(); }
    [[nodiscard]] const LanguageInfo& language() const { return locale.client_language(); }

    [[nodiscard]] c_client_log& log_files() override { return client_log; }
    [[nodiscard]] const MessageSource& log_messages() const override { return messages; }
    [[nodiscard]] const DateNames& log_date_names() const override { return date_names; }
    [[nodiscard]] bool has_debug_hook() const override { return hooks.debug_message != nullptr; }
    void call_debug_hook(void* context, const char* text) override;

    api_kind kind = api_kind::embedded_sql;
    // Names the interface in place of `kind`, once the application has set it.
    std::atomic<const char*> client_type_name = nullptr;
    // Made with the start count and freed at the stop, while no request runs.
    MemPtr<a_process_record> process_record;

    LocaleCache locale;
    LanguageMessageSource messages{locale};
    // Ignores case and accents.
    const CollationStorage collation{&locale};
    DateNames date_names{&*collation};
    c_client_log client_log;

    std::atomic<c_strm_client*> streams_client = nullptr;
    a_client_hooks hooks;
    PrefetchBudget prefetch_budget;
    std::atomic<uint16_t> connections_created = 0;
    // An allocation has failed since the start. Every request is refused from then on.
    std::atomic<bool> out_of_memory = false;
};

[[nodiscard]] inline bool client_create_transport(a_client_state& client, const a_conn_parm_set* parms = nullptr) {
    return client.create_transport(parms);
}

// Adopts PrefetchBuffer, writing it back when it had to be adjusted, and hands the link options to the streams client,
// which must exist. The log may be null.
void client_apply_parms(a_client_state& client, a_conn_parm_set& parms, const DebugLogClient* log);

}  // namespace qv
