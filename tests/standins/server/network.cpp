/*
 * Accepts TCP/IP clients, each on a detached thread of its own, and, with discovery on, answers
 * datagrams from clients that look for servers. start_network writes the bound port back into the
 * settings before either thread starts, because replies_to announces it.
 */
#include "network.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <thread>

#include "connection.h"
#include "support/wire/sockets.h"
#include "tls_link.h"

namespace qv::test {
namespace {

constexpr uint16_t default_port = 2638;

void accept_clients(Server& server, const ServerSocket& listener) {
    while (const std::optional<socket_handle> socket = listener.accept()) {
        // The link is made on the new thread, so a slow client does not hold up the next accept.
        std::thread{[&server, socket] { Connection{server, make_client_link(server, *socket)}.serve(); }}.detach();
    }
}

// A search for this server's name gets one reply. A discovery request gets one for each database,
// or a single one without a database when there is none; other datagrams get no reply.
std::vector<ByteString> replies_to(const Server& server, const ByteString& datagram) {
    const Announcement announcement{server.settings.name, *server.settings.port};
    if (searched_name(datagram) == announcement.name) return {search_reply(announcement)};
    if (datagram.empty() || datagram.front() != packet_kind::discovery) return {};

    std::vector<ByteString> replies;
    for (const std::string& database : server.database_names()) {
        replies.push_back(listing_reply({announcement.name, announcement.port, database}));
    }
    if (replies.empty()) replies.push_back(listing_reply(announcement));
    return replies;
}

void answer_datagrams(const Server& server, const ServerSocket& socket) {
    for (;;) {
        char buffer[1024];
        sockaddr_storage sender{};
        auto* address = reinterpret_cast<sockaddr*>(&sender);
        // Set anew each round, since recvfrom overwrites it with the size of the sender's address.
        int address_size = sizeof sender;
        const int size = recvfrom(socket.socket(), buffer, sizeof buffer, 0, address, &address_size);
        // A failed receive gives -1 and is taken as an empty datagram, so the range never runs
        // backwards.
        for (const ByteString& reply : replies_to(server, {buffer, buffer + std::max(size, 0)})) {
            sendto(socket.socket(), reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()), 0,
                   address, address_size);
        }
    }
}

}  // namespace

bool start_network(Server& server) {
    auto listener = std::make_shared<ServerSocket>(socket_kind::stream, *server.settings.port);
    if (listener->port() == 0) return false;
    // Port 0 asks for any free one, and only now is it known which.
    server.settings.port = listener->port();
    std::thread{[&server, listener] { accept_clients(server, *listener); }}.detach();
    if (!server.settings.discovery) return true;

    auto datagrams = std::make_shared<ServerSocket>(socket_kind::datagram, default_port);
    if (datagrams->port() == 0) return false;
    std::thread{[&server, datagrams] { answer_datagrams(server, *datagrams); }}.detach();
    return true;
}

}  // namespace qv::test
