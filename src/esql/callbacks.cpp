// The application's callbacks and options. The lower layers know only a connection's SQLCA and the client's hooks; a
// trampoline in the hook finds that SQLCA's own callback.
#include "esql/api_call.h"
#include "qvlib.h"

namespace qv {
namespace {

using context_finder = const a_sqlca_context* (*)(const SQLCA*);

// Only the function pointer outlasts the lock, so the context may be freed while its callback runs.
a_callback registered_callback(context_finder find, const SQLCA* sqlca, int index) {
    const Locked guard{context_lock};
    const a_sqlca_context* context = find(sqlca);
    return context != nullptr ? context->callbacks[index].load() : nullptr;
}

template <int index, context_finder find, class... Args>
void trampoline(SQLCA* sqlca, Args... arguments) {
    if (const a_callback callback = registered_callback(find, sqlca, index)) {
        reinterpret_cast<void (*)(SQLCA*, Args...)>(callback)(sqlca, arguments...);
    }
}

// A dropped connection is reported at any time, the others only during a call.
constexpr a_plain_callback cb_wait_trampoline = trampoline<QV_CALLBACK_WAITING, sqlca_context_peek>;
constexpr a_message_callback cb_message_trampoline = trampoline<QV_CALLBACK_SERVER_MESSAGE, sqlca_context_peek>;
constexpr a_text_callback cb_notify_trampoline = trampoline<QV_CALLBACK_DROPPED, sqlca_context_lookup>;
constexpr a_text_callback cb_slot9_trampoline = trampoline<QV_CALLBACK_LOG_LINE, sqlca_context_peek>;

void install_hook(a_client_hooks& hooks, int index) {
    switch (index) {
        case QV_CALLBACK_WAITING: hooks.wait = cb_wait_trampoline; break;
        case QV_CALLBACK_SERVER_MESSAGE: hooks.message = cb_message_trampoline; break;
        case QV_CALLBACK_DROPPED: hooks.dropped = cb_notify_trampoline; break;
        case QV_CALLBACK_LOG_LINE: hooks.debug_message = cb_slot9_trampoline; break;
        default: break;
    }
}

std::optional<interface_option> option_numbered(uint32_t number) {
    switch (number) {
        case QV_OPTION_INDICATOR_WITHOUT_TERMINATOR: return interface_option::indicator_without_terminator;
        case QV_OPTION_INERT: return interface_option::inert;
        default: return std::nullopt;
    }
}

}  // namespace
}  // namespace qv

using namespace qv;

void db_register_a_callback(SQLCA* sqlca, int32_t index, a_callback callback) {
    if (index < 0 || index >= QV_CALLBACK_SLOTS) return;
    if (const AcquiredContext acquired{sqlca}) {
        acquired.context().callbacks[index] = callback;
        install_hook(acquired.context().client->hooks, index);
    }
}

void db_interface_option(SQLCA* sqlca, uint32_t option, uint32_t value) {
    const AcquiredContext acquired{sqlca};
    if (!acquired) return;
    const std::optional<interface_option> known = option_numbered(option);
    if (!known) return sqlca_set_error(*sqlca, sqlcode::invalid_parameter);
    acquired.context().options.set(*known, value != 0);
}
