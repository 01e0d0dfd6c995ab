#include "streams/transport/shm/handshake.h"

#include <cstddef>

#include "streams/transport/shm/names.h"
#include "streams/utils/inter_process.h"
#include "streams/utils/request_queue.h"
#include "streams/utils/shared_section.h"

namespace qv {
namespace {

constexpr uint32_t queue_wait_step_ms = 50;
constexpr uint32_t reply_wait_step_ms = 1000;
constexpr int max_reply_waits = 121;

// What a server publishes under its name.
struct PortMapping {
    uint8_t private_1[16];
    uint32_t process_id;
    uint8_t private_2[12];
    uint32_t queue_section;  // the server's handle
};
static_assert(offsetof(PortMapping, process_id) == 16 && offsetof(PortMapping, queue_section) == 32);

std::optional<PortMapping> read_port_mapping(std::string_view server_name) {
    const std::string name = shm_object_name(server_name, shm_object::port_mapping);
    const SectionView view{c_strm_shm_mem::Open(name.c_str()).get()};
    return view ? std::optional{view.as<PortMapping>()} : std::nullopt;
}

bool lock_queue(const c_strm_shm_request_queue& queue, const OtherProcess& server) {
    wait_result result = queue.lock(queue_wait_step_ms);
    while (result == wait_result::timed_out && server.running()) result = queue.lock(queue_wait_step_ms);
    return result == wait_result::signalled || result == wait_result::abandoned;
}

bool await_reply(native_handle reply_event, const OtherProcess& server) {
    for (int waits = 0; waits < max_reply_waits; ++waits) {
        if (wait_for(reply_event, reply_wait_step_ms) == wait_result::signalled) return true;
        if (!server.running()) break;
    }
    return false;
}

}  // namespace

std::optional<ShmConnectRecord> shm_client_connect(std::string_view server_name, ShmConnectRecord request) {
    const std::optional<PortMapping> port = read_port_mapping(server_name);
    if (!port) return std::nullopt;
    const OtherProcess server{port->process_id};
    if (!server.running()) return std::nullopt;

    const UniqueHandle section = c_strm_shm_mem::Create(nullptr, sizeof request);
    const SectionView view{section.get()};
    const UniqueHandle reply_event = c_strm_inter_event::Create(Event::reset_mode::automatic, false, nullptr);
    if (!view || !reply_event) return std::nullopt;
    request.reply_event = shm_wire_handle(reply_event.get());
    view.as<ShmConnectRecord>() = request;

    const auto queue = c_strm_shm_request_queue::open(server, port->queue_section);
    const bool answered = queue && lock_queue(*queue, server) &&
                          queue->post(request.process, shm_wire_handle(section.get())) &&
                          await_reply(reply_event.get(), server);
    return answered ? std::optional{view.as<ShmConnectRecord>()} : std::nullopt;
}

}  // namespace qv
