#include "streams/transport/net/socket.h"

#include <wsipx.h>

#include <algorithm>
#include <utility>

#include "utils/checked.h"
#include "utils/flags.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

using Count = c_net_socket::Count;

constexpr uint32_t send_retry_ms = 10;

struct SocketRecipe {
    bool ipx;
    int type;
    int protocol;
};

// By socket_kind.
constexpr SocketRecipe recipes[] = {
    {false, SOCK_DGRAM, IPPROTO_UDP},    {false, SOCK_STREAM, IPPROTO_TCP}, {true, SOCK_DGRAM, NSPROTO_IPX},
    {true, SOCK_SEQPACKET, NSPROTO_SPX}, {false, SOCK_DGRAM, IPPROTO_UDP},  {false, SOCK_STREAM, IPPROTO_TCP},
};

// The socket library takes every buffer as `char*`, even one that it only reads.
char* chars(Bytes bytes) {
    return const_cast<char*>(text_of(bytes).data());
}

int length(Bytes bytes) {
    return static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
}

WSABUF descriptor_of(Bytes bytes) {
    return {.len = static_cast<ULONG>(length(bytes)), .buf = chars(bytes)};
}

template <class T>
Bytes bytes_of_record(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

Count count_of(int result) {
    return result == SOCKET_ERROR ? std::nullopt : Count{result};
}

void wait_before_retry(const std::function<void()>& idle) {
    if (idle) {
        idle();
    } else {
        sleep_alertable_ms(send_retry_ms);
    }
}

}  // namespace

c_net_socket& c_net_socket::operator=(c_net_socket&& other) noexcept {
    c_net_socket taken{std::move(other)};
    swap(taken);
    return *this;
}

void c_net_socket::swap(c_net_socket& other) {
    std::swap(table_, other.table_);
    std::swap(handle_, other.handle_);
    std::swap(kind_, other.kind_);
    std::swap(family_, other.family_);
}

bool c_net_socket::adopt(SOCKET handle, socket_kind kind, ip_family family) {
    handle_ = handle;
    kind_ = kind;
    family_ = family;
    if (is_open()) count_handles(+1);
    return is_open();
}

bool c_net_socket::open(socket_kind kind, ip_family family) {
    close();
    kind_ = kind;
    const auto [ipx, type, protocol] = recipes[to_underlying(kind)];
    if (ipx || !table_->have_ipv6) family = ip_family::v4;
    const int domain = ipx ? AF_IPX : net_family_for(family);
    return adopt(is_overlapped() ? table_->WSASocketA(domain, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED)
                                 : table_->socket(domain, type, protocol),
                 kind, family);
}

void c_net_socket::close() {
    if (!is_open()) return;
    table_->closesocket(std::exchange(handle_, INVALID_SOCKET));
    count_handles(-1);
}

uint32_t c_net_socket::last_error() const {
    return table_->WSAGetLastError();
}

bool c_net_socket::bind(const SocketAddress& address) const {
    return table_->bind(handle_, as_sockaddr(address), address.length) == 0;
}

bool c_net_socket::connect(const SocketAddress& address) const {
    return table_->connect(handle_, as_sockaddr(address), address.length) == 0;
}

bool c_net_socket::connect_addr(const c_net_addr& address) const {
    return address.valid() && connect(address.to_sockaddr());
}

bool c_net_socket::listen(int backlog) const {
    return table_->listen(handle_, backlog) == 0;
}

c_net_socket c_net_socket::accept(SocketAddress& peer) const {
    c_net_socket accepted{*table_};
    accepted.adopt(table_->accept(handle_, as_sockaddr(peer), &peer.length), kind_, family_);
    return accepted;
}

c_net_socket c_net_socket::accept_addr(c_net_addr& peer) const {
    SocketAddress address;
    c_net_socket accepted = accept(address);
    peer = c_net_addr::from_sockaddr(address.bytes());
    return accepted;
}

bool c_net_socket::shutdown(shutdown_direction direction) const {
    return table_->shutdown(handle_, to_underlying(direction)) == 0;
}

std::optional<SocketAddress> c_net_socket::getsockname() const {
    SocketAddress address;
    if (table_->getsockname(handle_, as_sockaddr(address), &address.length) != 0) return std::nullopt;
    return address;
}

c_net_addr c_net_socket::local_addr() const {
    const std::optional<SocketAddress> address = getsockname();
    return address ? c_net_addr::from_sockaddr(address->bytes()) : c_net_addr{};
}

c_net_addr c_net_socket::peer_addr() const {
    SocketAddress address;
    if (table_->getpeername(handle_, as_sockaddr(address), &address.length) != 0) return {};
    return c_net_addr::from_sockaddr(address.bytes());
}

Count c_net_socket::recv(MutableBytes room) const {
    return count_of(table_->recv(handle_, chars(room), length(room), 0));
}

Count c_net_socket::recvfrom(MutableBytes room, SocketAddress& sender) const {
    return count_of(table_->recvfrom(handle_, chars(room), length(room), 0, as_sockaddr(sender), &sender.length));
}

Count c_net_socket::recvfrom_addr(MutableBytes room, c_net_addr& sender) const {
    SocketAddress address;
    const Count count = recvfrom(room, address);
    sender = c_net_addr::from_sockaddr(address.bytes());
    return count;
}

Count c_net_socket::sendto(Bytes data, const SocketAddress& destination) const {
    return count_of(
        table_->sendto(handle_, chars(data), length(data), 0, as_sockaddr(destination), destination.length));
}

Count c_net_socket::sendto_addr(Bytes data, const c_net_addr& destination) const {
    return sendto(data, destination.to_sockaddr());
}

Count c_net_socket::send_some(Bytes data) const {
    return count_of(table_->send(handle_, chars(data), length(data), 0));
}

Count c_net_socket::send_all(Bytes data, const std::function<void()>& idle) const {
    if (is_overlapped()) return wsa_send_patiently(data, nullptr, nullptr, idle);
    for (Bytes rest = data;; wait_before_retry(idle)) {
        if (const Count sent = send_some(rest)) {
            rest = rest.subspan(*sent);
            if (rest.empty()) return data.size();
        } else if (last_error() != WSAEWOULDBLOCK) {
            return std::nullopt;
        }
    }
}

Count c_net_socket::wsa_send(Bytes data, WSAOVERLAPPED* record, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) const {
    return wsa_send_patiently(data, record, routine, {});
}

Count c_net_socket::wsa_send_patiently(Bytes data, WSAOVERLAPPED* record, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine,
                                       const std::function<void()>& idle) const {
    WSABUF descriptor = descriptor_of(data);
    DWORD sent = 0;
    while (table_->WSASend(handle_, &descriptor, 1, &sent, 0, record, routine) != 0) {
        if (last_error() != WSAEWOULDBLOCK) return std::nullopt;
        wait_before_retry(idle);
    }
    return sent;
}

Count c_net_socket::wsa_recv(MutableBytes room, WSAOVERLAPPED* record,
                             LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) const {
    WSABUF descriptor = descriptor_of(room);
    DWORD received = 0;
    DWORD flags = 0;
    if (table_->WSARecv(handle_, &descriptor, 1, &received, &flags, record, routine) != 0) return std::nullopt;
    return received;
}

bool c_net_socket::set_option(int level, int option, Bytes value) const {
    return table_->setsockopt(handle_, level, option, chars(value), length(value)) == 0;
}

bool c_net_socket::set_option(int level, int option, uint32_t value) const {
    return set_option(level, option, bytes_of_record(value));
}

std::optional<uint32_t> c_net_socket::get_option(int level, int option) const {
    uint32_t value = 0;
    int size = sizeof value;
    if (table_->getsockopt(handle_, level, option, reinterpret_cast<char*>(&value), &size) != 0) return std::nullopt;
    return value;
}

bool c_net_socket::set_blocking(bool blocking) const {
    u_long non_blocking = blocking ? 0 : 1;
    return table_->ioctlsocket(handle_, static_cast<long>(FIONBIO), &non_blocking) == 0;
}

bool c_net_socket::join_group(const c_net_addr& group, const c_net_addr& interface_address) const {
    if (family_ == ip_family::v6 && group.is_ipv6()) {
        const ipv6_mreq membership{
            .ipv6mr_multiaddr = le_get<in6_addr>(group.ipv6_bytes().data()),
            .ipv6mr_interface = group.scope_id() != 0 ? group.scope_id() : interface_address.scope_id()};
        return set_option(IPPROTO_IPV6, IPV6_MULTICAST_LOOP, 0) &&
               set_option(IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, bytes_of_record(membership));
    }
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = table_->htonl(group.ipv4_value());
    membership.imr_interface.s_addr = table_->htonl(interface_address.ipv4_value());
    return set_option(IPPROTO_IP, IP_ADD_MEMBERSHIP, bytes_of_record(membership));
}

bool c_net_socket::async_select(HWND window, UINT message, int events) const {
    return table_->WSAAsyncSelect(handle_, window, message, events) == 0;
}

c_net_socket::Readiness c_net_socket::wait_readable(std::span<const c_net_socket> sockets, uint32_t seconds) {
    fd_set set{};
    for (const c_net_socket& socket : sockets) {
        if (socket.is_open()) set.fd_array[set.fd_count++] = socket.handle_;
    }
    timeval limit{.tv_sec = static_cast<long>(std::min<uint32_t>(seconds, LONG_MAX)), .tv_usec = 0};
    const int ready = sockets.front().table_->select(0, &set, nullptr, nullptr, &limit);
    if (ready <= 0) return {.failed = ready == SOCKET_ERROR};

    // FD_ISSET would import from the socket library.
    const auto first =
        std::ranges::find_first_of(sockets, std::span{set.fd_array, set.fd_count}, {}, &c_net_socket::handle);
    return {.readable = first != sockets.end() ? &*first : nullptr};
}

}  // namespace qv
