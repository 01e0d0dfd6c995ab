#include "esql/global_client.h"

#include "esql/controller.h"
#include "esql/library_entry.h"
#include "parameters/conn_parms.h"
#include "request/long_value.h"
#include "streams/client.h"
#include "streams/transport/net/network.h"
#include "streams/transport/ports.h"
#include "utils/checked.h"
#include "utils/etc/ctype_table.h"
#include "utils/memory.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"
#include "utils/os/message_box.h"
#include "utils/os/odbc_config.h"
#include "utils/os/process.h"

namespace qv {
namespace {

constexpr uint16_t packet_size_without_parms = 1460;

// Gives threads that have just been told to end a moment to leave the library's code.
constexpr uint32_t shutdown_pause_ms = 5;

// Guards the making and the taking away of the transport.
CriticalSection client_start_lock;

// Servers mark with these two types what is meant for the user's eyes.
enum class server_message_type : uint8_t { for_user_1 = 1, for_user_2 = 2 };

void client_message_fallback(server_message_type type, const char* text, const DebugLogClient* log) {
    if (type == server_message_type::for_user_1 || type == server_message_type::for_user_2) show_message_box(text, "");
    if (debug_log_enabled(log)) debug_log_write(log, text);
}

void handle_server_message(void* client, void* sqlca, uint8_t type, uint32_t code, uint16_t length, const char* text,
                           DebugLogClient* log) {
    if (const a_message_callback hook = static_cast<a_client_state*>(client)->hooks.message) {
        hook(static_cast<SQLCA*>(sqlca), type, code, length, text);
    } else {
        client_message_fallback(static_cast<server_message_type>(type), text, log);
    }
}

class GlobalClient final : public a_client_state {
public:
    [[nodiscard]] bool create_transport(const a_conn_parm_set* parms) override;
    void destroy_transport();

    // On the thread whose allocation failed, which may hold any lock. True when something may have been released.
    bool note_out_of_memory();

private:
    [[nodiscard]] bool create_streams_client(uint16_t packet_size);

    // Both exist or neither; under `client_start_lock`.
    std::unique_ptr<c_app_controller> controller_;
    std::unique_ptr<c_strm_client> streams_;
    bool checking_work_ = false;
};

bool GlobalClient::create_transport(const a_conn_parm_set* parms) {
    const uint16_t packet_size = parms != nullptr
                                     ? static_cast<uint16_t>(conn_parm_get_num(*parms, conn_keyword::CommBufferSize))
                                     : packet_size_without_parms;
    const Locked guard{client_start_lock};
    return (streams_ || create_streams_client(packet_size)) && controller_->start();
}

bool GlobalClient::create_streams_client(uint16_t packet_size) {
    const std::optional<strm_client_kind> client_kind = client_kind_of(kind);
    auto controller = try_new<c_app_controller>(*this);
    if (!controller || !client_kind) return false;

    streams_ = StrmCreateClient({
        .controller = *controller,
        .ports = transport_port_factories(),
        .hooks = presentation_hooks,
        .host = strm_standard_host_callbacks(&client_log),
        .messages = &messages,
        .packet_size = packet_size,
        .kind = *client_kind,
    });
    if (!streams_) return false;
    StrmSetMessageCallback(*streams_, handle_server_message, static_cast<a_client_state*>(this));
    controller_ = std::move(controller);
    streams_client = streams_.get();
    return true;
}

void GlobalClient::destroy_transport() {
    Locked guard{client_start_lock};
    auto controller = std::move(controller_);
    auto streams = std::move(streams_);
    guard.release();
    if (!streams) return;

    controller->stop();
    streams_client = nullptr;
    StrmDestroyClient(std::move(streams), std::move(controller));
}

bool GlobalClient::note_out_of_memory() {
    static constinit std::atomic<bool> logged = false;

    out_of_memory = true;
    if (streams_client == nullptr) return false;
    if (!logged.exchange(true)) {
        MessageBuffer text;
        debug_log_broadcast(client_log, {text.data(), msg_get(messages, msg::client_memory_exhausted, text)});
    }

    const TryLocked guard{client_start_lock};
    if (!guard || !streams_ || checking_work_) return false;
    checking_work_ = true;
    const bool released = StrmCheckWork(*streams_);
    checking_work_ = false;
    return released;
}

// Holds a reference, which only a shutdown drops: unloading the DLL leaves a running client alone.
GlobalClient* started_client = nullptr;
// Held only to read or change that pointer.
CriticalSection started_client_lock;

Ref<GlobalClient> current_client() {
    const Locked guard{started_client_lock};
    return Ref{started_client};
}

Ref<GlobalClient> exchange_client(Ref<GlobalClient> client) {
    const Locked guard{started_client_lock};
    return Ref<GlobalClient>::adopt(std::exchange(started_client, client.detach()));
}

bool client_out_of_memory() {
    const Ref client = current_client();
    return client && client->note_out_of_memory();
}

// Counts the start in and records who made it. False when memory is short, with nothing counted. As with the network,
// the library is of use without the ODBC configuration.
bool client_count_up(a_client_state& client) {
    void* record = mem_try_alloc(sizeof(a_process_record));
    if (record == nullptr) return false;
    client.process_record.reset(
        new (record) a_process_record{.process_id = os_process_id(), .library_module = library_module()});
    odbc_config_load();
    return true;
}

void client_count_down(a_client_state& client) {
    odbc_config_unload();
    client.process_record.reset();
}

bool load_messages(a_client_state& client) {
    const msg_load_result result = client.load_language();
    if (result == msg_load_result::loaded) return true;
    MessageBuffer text;
    msg_resource_load_error_text(result, text);
    fatal_message_box(text.data());
    return false;
}

}  // namespace

Ref<a_client_state> client_startup() {
    os_ctype_table.load();
    const Ref client = try_make_ref<GlobalClient>();
    if (!client || !load_messages(*client) || !client_count_up(*client)) return nullptr;

    // The library is of use without the network: what needs it fails when it is asked for. A test of the checked
    // build may choose the socket library.
    const char* socket_library = nullptr;
    if constexpr (checked_build) socket_library = qv_checked_state.socket_library;
    net_startup(socket_library);

    exchange_client(client);
    set_out_of_memory_hook(client_out_of_memory);
    return client;
}

void client_shutdown() {
    const Ref client = exchange_client(nullptr);
    client->destroy_transport();
    client_count_down(*client);
    net_shutdown();
    sleep_ms(shutdown_pause_ms);
}

Ref<a_client_state> global_client() {
    return current_client();
}

}  // namespace qv
