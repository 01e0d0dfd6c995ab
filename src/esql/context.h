// The library's state for each SQLCA that has been passed to db_init.
//
// Locks, in the order in which they are taken: `library_lock` serialises the creation and release of contexts, and with
// them the start and stop of the library; `client_start_lock` guards the transport; `context_lock` guards what other
// threads may look at. The last is never held across a wait, a callback or an allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "esql/records.h"
#include "esql/sqlca.h"
#include "qvlib.h"
#include "request/client_state.h"
#include "request/request_status.h"
#include "utils/flags.h"
#include "utils/os/lock.h"

namespace qv {

// Guards the table of contexts, and changes to a context's busy flag, its current record and a record's connection.
extern CriticalSection context_lock;

enum class interface_option : uint32_t { indicator_without_terminator = 0x1, inert = 0x2 };

// Belongs to the call that has marked it busy.
struct a_sqlca_context final : TableRecord {
    using Key = const SQLCA*;

    a_sqlca_context(SQLCA& owner, Ref<a_client_state> global_client);

    [[nodiscard]] Key key() const { return &sqlca; }
    [[nodiscard]] bool has_key(Key other) const { return &sqlca == other; }
    [[nodiscard]] static size_t hash(Key key);

    // Null when there is none.
    [[nodiscard]] c_client_connection* current_connection() const {
        return current_record != nullptr ? current_record->connection.get() : nullptr;
    }

    // 0 without a current connection.
    [[nodiscard]] uint16_t protocol_minor() const;

    SQLCA& sqlca;
    const Ref<a_client_state> client;
    // Of the call in progress, or else of the last one.
    a_request_status status;

    RecordTable<a_connection_record> connections;
    // See connection_record_select.
    a_connection_record* current_record = nullptr;
    uint16_t next_statement_number = 1;

    std::array<std::atomic<a_callback>, QV_CALLBACK_SLOTS> callbacks{};
    Flags<interface_option> options;

    // The db_init calls that db_fini has not undone; under `library_lock`.
    uint32_t init_count = 1;
    bool busy = false;
};

// Counts one db_init. The first context starts the library; when that fails, or memory does, the SQLCA says so.
void sqlca_context_create(SQLCA& sqlca);

// Counts one db_fini of an acquired context, and gives it up. The last one closes its connections and frees it; the
// last context stops the library.
void sqlca_context_release(a_sqlca_context& context);

// Marks the context busy. Null, with the reason in the SQLCA, when it is busy already or there is none.
[[nodiscard]] a_sqlca_context* sqlca_context_acquire(SQLCA& sqlca);
void sqlca_context_set_idle(a_sqlca_context& context);

// For any thread, which must hold `context_lock` for as long as it uses the answer. Peeking finds only a busy context.
[[nodiscard]] const a_sqlca_context* sqlca_context_lookup(const SQLCA* sqlca);
[[nodiscard]] const a_sqlca_context* sqlca_context_peek(const SQLCA* sqlca);

}  // namespace qv
