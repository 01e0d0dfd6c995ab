#include "relay.h"

#include <algorithm>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace qv::test {
namespace {

// A receive gives up after this much silence, so that a relay never outlives its test.
constexpr int patience_seconds = 60;

std::unique_ptr<SocketLink> connect_to(uint16_t port) {
    const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket == INVALID_SOCKET) return nullptr;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(socket);
        return nullptr;
    }
    return std::make_unique<SocketLink>(socket, patience_seconds);
}

}  // namespace

struct Relay::Pair {
    std::unique_ptr<SocketLink> client;
    std::unique_ptr<SocketLink> server;
    std::thread upward;
    std::thread downward;

    void close() const {
        client->close();
        server->close();
    }
};

Relay::Relay(uint16_t server_port) : Relay{server_port, Plan{}} {}

Relay::Relay(uint16_t server_port, Plan plan)
    : server_port_{server_port}, plan_{std::move(plan)}, acceptor_{[this] { accept_clients(); }} {}

Relay::~Relay() {
    listener_.close();
    acceptor_.join();
    {
        const std::lock_guard guard{lock_};
        cut_all();
    }
    for (const auto& pair : pairs_) {
        pair->upward.join();
        pair->downward.join();
    }
}

size_t Relay::packets() const {
    const std::lock_guard guard{lock_};
    return ways_.size();
}

std::vector<Relay::way> Relay::ways() const {
    const std::lock_guard guard{lock_};
    return ways_;
}

std::string Relay::links() const {
    return "LINKS=tcpip(Host=127.0.0.1;Port=" + std::to_string(listener_.port()) + ";DoBroadcast=NONE)";
}

void Relay::accept_clients() {
    while (const std::optional<socket_handle> socket = listener_.accept()) {
        auto pair = std::make_unique<Pair>();
        pair->client = std::make_unique<SocketLink>(*socket, patience_seconds);
        pair->server = connect_to(server_port_);
        const std::lock_guard guard{lock_};
        // After a cut the server is gone for good: later connections find nobody.
        if (cut_ || !pair->server) continue;
        Pair& started = *pairs_.emplace_back(std::move(pair));
        started.upward = std::thread{[this, &started] { pump(started, true); }};
        started.downward = std::thread{[this, &started] { pump(started, false); }};
    }
}

void Relay::pump(Pair& pair, bool from_client) {
    SocketLink& from = from_client ? *pair.client : *pair.server;
    SocketLink& to = from_client ? *pair.server : *pair.client;
    while (const std::optional<ByteString> packet = from.receive()) {
        size_t number = 0;
        {
            const std::lock_guard guard{lock_};
            if (cut_) break;
            number = ways_.size();
            ways_.push_back(from_client ? way::to_server : way::to_client);
        }
        const bool planned = number == plan_.packet;
        if (planned && plan_.before) plan_.before();

        if (!pass_on(to, *packet, planned)) break;
        if (planned && plan_.after) plan_.after();
    }
    // Either side's end is the other's.
    pair.close();
}

// False once the link is cut.
bool Relay::pass_on(SocketLink& to, const ByteString& packet, bool planned) {
    const std::lock_guard guard{lock_};
    if (cut_) return false;
    if (planned && (plan_.cut_kind == cut::inside || plan_.cut_kind == cut::inside_header)) {
        const size_t part = plan_.cut_kind == cut::inside ? packet.size() / 2 : std::min<size_t>(3, packet.size() - 1);
        to.send(ByteString(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(part)));
        cut_all();
        return false;
    }
    to.send(packet);
    if (planned && plan_.cut_kind == cut::after) cut_all();
    return !cut_;
}

// Under lock_.
void Relay::cut_all() {
    cut_ = true;
    for (const auto& pair : pairs_) pair->close();
}

}  // namespace qv::test
