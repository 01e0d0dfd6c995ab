#include "link_end.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "support/wire/shared_memory.h"
#include "support/wire/sockets.h"
#include "tcp_bridge.h"

namespace qv::test {
namespace {

// Loaded only for resets.
const tcp_bridge_entries* tcp_bridge = nullptr;

bool load_tcp_bridge() {
    const FARPROC entry = GetProcAddress(LoadLibraryA("tcpstate.dll"), "tcp_bridge");
    if (entry == nullptr) {
        std::fprintf(stderr, "No tcp_bridge in tcpstate.dll: %lu\n", GetLastError());
        return false;
    }
    tcp_bridge = reinterpret_cast<const tcp_bridge_entries* (*)()>(reinterpret_cast<void*>(entry))();
    return true;
}

// Nothing tells a socket's owner when its peer acknowledges, so this looks until it has.
bool await_acknowledgement(socket_handle socket) {
    for (int32_t left = tcp_bridge->unacknowledged(socket); left != 0; left = tcp_bridge->unacknowledged(socket)) {
        if (left < 0) return false;
        Sleep(1);
    }
    return true;
}

// The socket stays with its link, whose receive ends, so that the connection goes its usual way. A server that cannot
// reset the link ends at once, which its test sees, rather than end the link in another way that the test would take
// for a reset.
void reset(Link& link) {
    auto* const socket = dynamic_cast<SocketLink*>(&link);
    if (socket == nullptr || !await_acknowledgement(socket->socket()) || tcp_bridge->reset(socket->socket()) != 0) {
        std::fprintf(stderr, "The link could not be reset\n");
        std::fflush(stderr);
        ExitProcess(EXIT_FAILURE);
    }
}

// Over shared memory a packet that the client cannot take follows the reply; elsewhere the link is closed.
void spoil(Link& link) {
    auto* const shared_memory = dynamic_cast<SharedMemoryLink*>(&link);
    if (shared_memory == nullptr) return link.close();
    shared_memory->spoil();
}

}  // namespace

std::optional<link_end> link_end_named(const std::string& name) {
    static const std::map<std::string, link_end> ways{
        {"close", link_end::close}, {"reset", link_end::reset}, {"exit", link_end::exit}, {"spoil", link_end::spoil}};
    const auto way = ways.find(name);
    return way != ways.end() ? std::optional{way->second} : std::nullopt;
}

bool prepare_link_ends(const Settings& settings) {
    return !settings.end_marker || settings.end_by != link_end::reset || load_tcp_bridge();
}

bool ends_link_behind(const Settings& settings, const Items& reply) {
    if (!settings.end_marker) return false;
    const ByteString& bytes = reply.bytes();
    return !std::ranges::search(bytes, *settings.end_marker).empty();
}

// A process that ends posts nothing more, so its reply goes as usual.
void begin_last_reply(const Settings& settings, Link& link) {
    auto* const shared_memory = dynamic_cast<SharedMemoryLink*>(&link);
    if (shared_memory != nullptr && settings.end_by != link_end::exit) shared_memory->hold_until_close();
}

void end_link(const Settings& settings, Link& link) {
    switch (settings.end_by) {
        case link_end::close: return link.close();
        case link_end::reset: return reset(link);
        case link_end::exit: std::_Exit(EXIT_SUCCESS);
        case link_end::spoil: return spoil(link);
    }
}

}  // namespace qv::test
