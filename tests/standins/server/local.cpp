/*
 * Serves shared-memory clients, each on a detached thread of its own, and reports the result of
 * the start to the client that launched the process. The accepting thread and server.withdraw
 * share the port, so it lives as long as either holds it.
 */
#include "local.h"

#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <thread>

#include "connection.h"
#include "support/wire/shared_memory.h"

namespace qv::test {
namespace {

constexpr size_t notice_result = 4;
constexpr size_t notice_event = 8;

void accept_clients(Server& server, const SharedMemoryPort& port) {
    for (;;) {
        if (std::unique_ptr<Link> link = port.accept()) {
            std::thread{[&server, link = std::move(link)]() mutable {
                Connection{server, std::move(link)}.serve();
            }}.detach();
        }
    }
}

}  // namespace

bool start_shared_memory(Server& server) {
    const auto port = std::make_shared<SharedMemoryPort>(server.settings.name);
    if (!port->published()) return false;
    if (server.settings.default_server) port->become_default();
    server.withdraw = [port] { port->withdraw(); };
    std::thread{[&server, port] { accept_clients(server, *port); }}.detach();
    return true;
}

void give_start_notice(const std::string& notice, uint16_t result) {
    uint32_t process_id = 0;
    uint64_t section = 0;
    // "0,1234:88" names section 88 of process 1234; any other form is ignored.
    if (std::sscanf(notice.c_str(), "0,%" SCNu32 ":%" SCNu64, &process_id, &section) != 2) return;
    const Handle client = open_process(process_id);
    // The handle's number counts only within the client's process, so it is borrowed from there.
    const Section block{borrow(client, section)};
    if (!block || block.at(0) != 1) return;
    block.at<uint16_t>(notice_result) = result;
    // Comes last, since the client may read the result as soon as the event wakes it.
    SetEvent(borrow(client, block.at<uint64_t>(notice_event)).get());
}

}  // namespace qv::test
