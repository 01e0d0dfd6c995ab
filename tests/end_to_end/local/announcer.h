#pragma once

#include <winsock2.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/wire/discovery.h"
#include "support/wire/sockets.h"

namespace qv::test {

// Answers every datagram on the default port with the same list of servers.
class Announcer {
public:
    explicit Announcer(std::vector<Announcement> servers) : servers_{std::move(servers)} {
        EXPECT_NE(socket_.port(), 0);
    }
    ~Announcer() { finish(); }

    // Returns the first datagram that came.
    ByteString finish() {
        socket_.close();
        if (thread_.joinable()) thread_.join();
        return first_request_;
    }

private:
    void answer_all() {
        for (;;) {
            char request[512];
            sockaddr_storage client{};
            auto* address = reinterpret_cast<sockaddr*>(&client);
            int address_size = sizeof client;
            const int size = recvfrom(socket_.socket(), request, sizeof request, 0, address, &address_size);
            if (size < 0 && WSAGetLastError() == WSAECONNRESET) continue;
            if (size <= 0) return;
            if (first_request_.empty()) first_request_.assign(request, request + size);
            for (const Announcement& server : servers_) {
                const ByteString reply = listing_reply(server);
                sendto(socket_.socket(), reinterpret_cast<const char*>(reply.data()), reply.size(), 0, address,
                       address_size);
            }
        }
    }

    std::vector<Announcement> servers_;
    ServerSocket socket_{socket_kind::datagram, 2638};
    ByteString first_request_;
    std::thread thread_{[this] { answer_all(); }};
};

// Starts the TCP/IP link such that its broadcasts stay on the loopback interface, until the library stops.
inline constexpr const char* loopback_only = "ENG=x;LINKS=tcpip(MyIP=127.0.0.1;Host=127.0.0.1;Port=1;DoBroadcast=NONE)";

}  // namespace qv::test
