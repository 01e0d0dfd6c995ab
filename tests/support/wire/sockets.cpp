#include "support/wire/sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace qv::test {
namespace {

void set_option(SOCKET socket, int level, int option, int value) {
    setsockopt(socket, level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

SOCKET open_socket(socket_kind kind) {
    WSADATA unused;
    WSAStartup(MAKEWORD(2, 2), &unused);
    const int type = kind == socket_kind::stream ? SOCK_STREAM : SOCK_DGRAM;
    return WSASocketW(AF_INET6, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace

SocketLink::SocketLink(socket_handle socket, int seconds) : socket_{socket} {
    set_option(socket_, IPPROTO_TCP, TCP_NODELAY, 1);
    if (seconds != 0) set_option(socket_, SOL_SOCKET, SO_RCVTIMEO, seconds * 1000);
}

SocketLink::~SocketLink() {
    closesocket(socket_);
}

bool SocketLink::send(const ByteString& packet) {
    for (size_t sent = 0; sent < packet.size();) {
        const int count =
            ::send(socket_, reinterpret_cast<const char*>(&packet[sent]), static_cast<int>(packet.size() - sent), 0);
        if (count <= 0) return false;
        sent += count;
    }
    return true;
}

size_t SocketLink::read_some(uint8_t* buffer, size_t size) const {
    return std::max(0, recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0));
}

bool SocketLink::read(uint8_t* buffer, size_t size) {
    for (size_t filled = 0, count = 0; filled < size; filled += count) {
        count = read_some(buffer + filled, size - filled);
        if (count == 0) return false;
    }
    return true;
}

std::optional<ByteString> SocketLink::receive() {
    ByteString packet(short_header_size);
    if (!read(packet.data(), packet.size())) return std::nullopt;
    const size_t length = packet[2] << 8 | packet[3];
    if (length < short_header_size) return std::nullopt;
    packet.resize(length);
    if (!read(packet.data() + short_header_size, length - short_header_size)) return std::nullopt;
    return packet;
}

void SocketLink::reset() {
    const linger at_once{.l_onoff = 1, .l_linger = 0};
    const SOCKET socket = socket_.exchange(INVALID_SOCKET);
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&at_once), sizeof at_once);
    closesocket(socket);
}

void SocketLink::close() {
    const SOCKET socket = socket_;
    shutdown(socket, SD_BOTH);
    CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}

ServerSocket::ServerSocket(socket_kind kind, uint16_t port) : socket_{open_socket(kind)} {
    set_option(socket_, IPPROTO_IPV6, IPV6_V6ONLY, 0);
    sockaddr_in6 address{.sin6_family = AF_INET6, .sin6_port = htons(port)};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    int size = sizeof address;
    if (bind(socket_, generic, size) != 0) return;
    if (kind == socket_kind::stream && listen(socket_, SOMAXCONN) != 0) return;
    if (getsockname(socket_, generic, &size) == 0) port_ = ntohs(address.sin6_port);
}

std::optional<socket_handle> ServerSocket::accept() const {
    const SOCKET client = ::accept(socket_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return std::nullopt;
    return client;
}

void ServerSocket::close() {
    const SOCKET socket = socket_.exchange(INVALID_SOCKET);
    if (socket != INVALID_SOCKET) closesocket(socket);
}

}  // namespace qv::test
