/*
 * Maps the address of each SQLCA to its context and counts the db_init calls on it. Adding the
 * first context starts the library and removing the last one stops it, both under `library_lock`.
 * Marking a context busy or idle needs only `context_lock`, which the lookup functions expect
 * their caller to hold.
 */
#include "esql/context.h"

#include <bit>

#include "esql/global_client.h"
#include "esql/library_entry.h"
#include "utils/os/thread.h"

namespace qv {

CriticalSection context_lock;

namespace {

// Never destroyed: a process that ends without db_fini must not close connections under the loader's lock. Changed
// only under both `library_lock` and `context_lock`, so either is enough for reading.
union ContextTable {
    // A union does not construct such a member by itself, so it is named here; the empty
    // destructor leaves it undestroyed.
    ContextTable() : contexts{} {}
    ~ContextTable() {}

    RecordTable<a_sqlca_context> contexts;
} table;

Ref<a_client_state> start_library() {
    thread_registry_init();
    Ref client = client_startup();
    // Undoes the registry's start, so that a later db_init begins from the same state.
    if (!client) thread_registry_fini();
    return client;
}

void stop_library_if_unused() {
    // Also reached when adding a context failed; if others exist, the library keeps running for
    // them.
    if (!table.contexts.empty()) return;
    client_shutdown();
    thread_registry_fini();
}

bool add_context(SQLCA& sqlca) {
    const Ref client = table.contexts.empty() ? start_library() : global_client();
    if (!client) return false;
    Ref context = try_make_ref<a_sqlca_context>(sqlca, client);
    if (!context) {
        stop_library_if_unused();
        return false;
    }
    // Allocates before `context_lock` is taken, since that lock must not be held across an
    // allocation.
    auto room = table.contexts.room_for_one_more();
    const Locked guard{context_lock};
    table.contexts.add(std::move(context), std::move(room));
    return true;
}

void remove_context(a_sqlca_context& context) {
    Locked guard{context_lock};
    // Takes over the table's reference, so the context stays alive while its connections are
    // closed below, outside the lock. No other thread can find it by then.
    const Ref last_reference = table.contexts.remove(context);
    guard.release();
    for (a_connection_record& record : context.connections) connection_record_remove(context, record);
}

}  // namespace

a_sqlca_context::a_sqlca_context(SQLCA& owner, Ref<a_client_state> global_client)
    : sqlca{owner}, client{std::move(global_client)}, status{*client, &owner} {}

// Mixes the upper bits in, because the lower ones are alike for SQLCAs on different stacks.
size_t a_sqlca_context::hash(Key key) {
    constexpr size_t golden_ratio = 0x9E37'79B9'7F4A'7C15;
    constexpr int half_word = 32;
    // The product wraps and its upper half is kept. With a 64-bit size_t, key 0x10 gives
    // 0xE3779B97F4A7C150 and so the hash 0xE3779B97.
    return std::bit_cast<size_t>(key) * golden_ratio >> half_word;
}

uint16_t a_sqlca_context::protocol_minor() const {
    const c_client_connection* connection = current_connection();
    return connection != nullptr ? connection->protocol.minor : 0;
}

void sqlca_context_create(SQLCA& sqlca) {
    const Locked guard{library_lock()};
    if (a_sqlca_context* context = table.contexts.find(&sqlca)) {
        // A repeated db_init on the same SQLCA creates nothing; it only calls for one more
        // db_fini.
        ++context->init_count;
    } else if (!add_context(sqlca)) {
        sqlca_set_error(sqlca, sqlcode::init_failed);
    }
}

void sqlca_context_release(a_sqlca_context& context) {
    const Locked guard{library_lock()};
    if (context.init_count == 0) return fatal_message_box("QVLIB internal error freeing global data");
    // After two db_init calls, the first db_fini lowers the count from 2 to 1 and just makes the
    // context idle; the second reaches 0 and removes it.
    if (--context.init_count > 0) return sqlca_context_set_idle(context);
    remove_context(context);
    // Must follow the removal, because it looks at whether the table is empty.
    stop_library_if_unused();
}

a_sqlca_context* sqlca_context_acquire(SQLCA& sqlca) {
    const Locked guard{context_lock};
    a_sqlca_context* context = table.contexts.find(&sqlca);
    if (context == nullptr || context->busy) {
        sqlca_set_error(sqlca, context == nullptr ? sqlcode::not_initialized : sqlcode::sqlca_busy);
        return nullptr;
    }
    // The test above and this change happen under one lock, so two threads cannot both acquire the
    // context.
    context->busy = true;
    // A drop left pending by an earlier call must not be taken for one that this call's reply
    // requested.
    context->status.deferred_drop = false;
    return context;
}

void sqlca_context_set_idle(a_sqlca_context& context) {
    const Locked guard{context_lock};
    context.busy = false;
}

const a_sqlca_context* sqlca_context_lookup(const SQLCA* sqlca) {
    return table.contexts.find(sqlca);
}

const a_sqlca_context* sqlca_context_peek(const SQLCA* sqlca) {
    const a_sqlca_context* context = sqlca_context_lookup(sqlca);
    return context != nullptr && context->busy ? context : nullptr;
}

}  // namespace qv
