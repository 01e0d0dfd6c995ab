#include "streams/transport/shm/port.h"

#include <atomic>
#include <utility>

#include "streams/transport/shm/names.h"
#include "streams/transport/shm/process_access.h"
#include "utils/memory.h"
#include "utils/message_ids.h"
#include "utils/os/process.h"
#include "utils/os/shared_state.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

// For when the machine's counter cannot be had. It differs even between ports that follow each other at one address.
uint32_t fallback_instance(const shm_pconn* port) {
    static constinit std::atomic<uint32_t> salt = 1;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(port)) - (salt = salt * 3);
}

c_strm_proc_table::Use find_or_add_peer(c_strm_buffer_pool& pool, c_strm_proc_key key) {
    PeerProcessTable* table =
        pool.peer_table([]() -> std::unique_ptr<PeerProcessTable> { return try_new<c_strm_proc_table>(); });
    return table != nullptr ? static_cast<c_strm_proc_table*>(table)->find_or_add(key) : nullptr;
}

ShmConnectRecord request_for(const ShmClientEnd& client, native_handle mailbox_section) {
    return {.slot = client.slot.number(),
            .event = shm_wire_handle(client.event),
            .registration_section = shm_wire_handle(client.slot.section()),
            .process = client.process,
            .mailbox_section = shm_wire_handle(mailbox_section)};
}

}  // namespace

NewPort shm_pconn_create(const PortContext& context, std::string_view /*link_params*/, DebugLogClient* /*log*/) {
    return {.port = try_new<shm_pconn>(context)};
}

shm_pconn::shm_pconn(const PortContext& context)
    : c_strm_pconn{context}, self_{.process_id = os_process_id(), .instance = fallback_instance(this)} {}

transport_result shm_pconn::start(std::string_view /*link_params*/, DebugLogClient* log) {
    const Locked guard{lock_};
    if (!add_registration()) {
        strm_debug_message(logger(), log, msg::shared_memory_failed, "NewBitSignal");
        return transport_result::failed;
    }

    // A server of the same account does without the grant, so its failure is none of the start.
    if (os_is_nt()) grant_access_to_own_process();

    shared_state_ = shared_state_create();
    self_.instance = shared_state_next_id(shared_state_).value_or(self_.instance);
    return transport_result::ok;
}

transport_result shm_pconn::connect(ConnectAttempt& attempt) {
    if (attempt.server_name) return connect_to(*attempt.server_name, attempt);

    const std::optional<std::string> default_server = strm_get_default_shm_server();
    if (!default_server) return transport_result::not_found;
    const transport_result result = connect_to(*default_server, attempt);
    if (result == transport_result::ok) attempt.connection->mark_default_server();
    return result;
}

transport_result shm_pconn::connect_to(std::string_view server_name, ConnectAttempt& attempt) {
    const UniqueHandle mailbox_section = ShmMailbox::create_section();
    std::unique_ptr<ShmMailbox> mailbox = ShmMailbox::map(mailbox_section.get());
    if (!mailbox) return transport_result::failed;

    const Locked guard{lock_};
    std::unique_ptr<c_strm_notifier> notifier = context().controller.create_notifier(attempt.log, attempt.error);
    if (!notifier) return transport_result::failed;
    std::optional<RegistrationSlot> slot = take_slot();
    if (!slot) return transport_result::failed;

    ShmClientEnd client{self_, std::move(mailbox), std::move(*slot), notifier->hand_out_event()};
    const auto reply = shm_client_connect(server_name, request_for(client, mailbox_section.get()));
    if (!reply) return transport_result::not_found;

    attempt.connection = newConn(std::move(client), *reply);
    if (!attempt.connection) {
        strm_debug_message(logger(), attempt.log, msg::shared_memory_failed, "newConn");
        return transport_result::failed;
    }
    attempt.connection->set_name(std::string{server_name});
    attempt.connection->set_trace(attempt.log);
    attempt.notifier = std::move(notifier);
    return transport_result::ok;
}

bool shm_pconn::add_registration() {
    std::unique_ptr<c_strm_shm_registration> registration = c_strm_shm_registration::create();
    if (!registration) return false;
    registrations_.append(*registration.release());
    return true;
}

std::optional<RegistrationSlot> shm_pconn::take_slot() {
    do {
        for (c_strm_shm_registration& registration : registrations_) {
            if (const auto slot = registration.take_slot()) return RegistrationSlot{registration, *slot};
        }
    } while (add_registration());
    return std::nullopt;
}

std::unique_ptr<c_strm_shm_conn> shm_pconn::newConn(ShmClientEnd client, const ShmConnectRecord& reply) const {
    c_strm_buffer_pool& pool = context().pools.default_pool();
    c_strm_proc_table::Use process = find_or_add_peer(pool, reply.process);
    if (!process || reply.slot >= shm_slot_count) return nullptr;

    UniqueHandle event = process->duplicate(reply.event);
    SectionView registration{process->duplicate(reply.registration_section).get()};
    if (!event || !registration) return nullptr;

    ShmServerEnd server{std::move(process), std::move(registration), reply.slot, std::move(event)};
    return try_new<c_strm_shm_conn>(pool, logger(), std::move(client), std::move(server));
}

}  // namespace qv
