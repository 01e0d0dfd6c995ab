#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "streams/transport/net/address.h"
#include "streams/transport/net/winsock_table.h"
#include "utils/bytes.h"

namespace qv {

enum class socket_kind : uint8_t { udp, tcp, ipx_datagram, spx, overlapped_udp, overlapped_tcp };

enum class shutdown_direction : uint8_t { send = SD_SEND, receive = SD_RECEIVE, both = SD_BOTH };

// Owns one socket, or none. After false or no count, last_error() tells why. Only opening, closing and moving change
// the object; everything else may be called from several threads at once.
class c_net_socket {
public:
    using Count = std::optional<size_t>;

    // Every call goes through the table, which must stay loaded while the socket is open.
    explicit c_net_socket(const c_net_winsock_table& table = winsock_table) : table_{&table} {}
    c_net_socket(c_net_socket&& other) noexcept : table_{other.table_} { swap(other); }
    c_net_socket& operator=(c_net_socket&& other) noexcept;
    ~c_net_socket() { close(); }

    // In place of the socket it held. IPv6 is used only where it is available, and only for UDP and TCP.
    [[nodiscard]] bool open(socket_kind kind, ip_family family = ip_family::v4);
    void close();

    [[nodiscard]] bool is_open() const { return handle_ != INVALID_SOCKET; }
    [[nodiscard]] SOCKET handle() const { return handle_; }
    [[nodiscard]] ip_family family() const { return family_; }

    // The calling thread's.
    [[nodiscard]] uint32_t last_error() const;

    [[nodiscard]] bool bind(const SocketAddress& address) const;
    [[nodiscard]] bool bind_addr(const c_net_addr& address) const { return bind(address.to_sockaddr()); }
    [[nodiscard]] bool connect(const SocketAddress& address) const;
    [[nodiscard]] bool connect_addr(const c_net_addr& address) const;
    [[nodiscard]] bool listen(int backlog) const;

    // A socket of the same kind, which is not open on failure.
    [[nodiscard]] c_net_socket accept(SocketAddress& peer) const;
    [[nodiscard]] c_net_socket accept_addr(c_net_addr& peer) const;

    bool shutdown(shutdown_direction direction) const;

    [[nodiscard]] std::optional<SocketAddress> getsockname() const;

    // Not valid on failure.
    [[nodiscard]] c_net_addr local_addr() const;
    [[nodiscard]] c_net_addr peer_addr() const;

    // The class letter of the socket's own address.
    [[nodiscard]] std::string_view address_class() const { return net_addr_class_letter(local_addr()); }

    [[nodiscard]] Count recv(MutableBytes room) const;

    // The sender is known also when the datagram did not fit.
    [[nodiscard]] Count recvfrom(MutableBytes room, SocketAddress& sender) const;
    [[nodiscard]] Count recvfrom_addr(MutableBytes room, c_net_addr& sender) const;

    [[nodiscard]] Count sendto(Bytes data, const SocketAddress& destination) const;
    [[nodiscard]] Count sendto_addr(Bytes data, const c_net_addr& destination) const;

    // One attempt, which may take only a part.
    [[nodiscard]] Count send_some(Bytes data) const;

    // Keeps trying while the socket would block. Between attempts it calls `idle`, or sleeps so that the thread's
    // completion routines can run. An overlapped kind stops at its first success, and may have taken only a part.
    [[nodiscard]] Count send_all(Bytes data, const std::function<void()>& idle = {}) const;

    // For a library of version 2. A send that would block is repeated. An operation that has begun and will complete
    // later fails with WSA_IO_PENDING.
    [[nodiscard]] Count wsa_send(Bytes data, WSAOVERLAPPED* record = nullptr,
                                 LPWSAOVERLAPPED_COMPLETION_ROUTINE routine = nullptr) const;
    [[nodiscard]] Count wsa_recv(MutableBytes room, WSAOVERLAPPED* record,
                                 LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) const;

    bool set_option(int level, int option, Bytes value) const;
    bool set_option(int level, int option, uint32_t value) const;
    [[nodiscard]] std::optional<uint32_t> get_option(int level, int option) const;

    bool enable_broadcast(bool on = true) const { return set_option(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
    bool set_blocking(bool blocking) const;

    // An IPv6 group is joined in its own scope, or in the interface address's when it has none.
    [[nodiscard]] bool join_group(const c_net_addr& group, const c_net_addr& interface_address) const;

    // Has the events announced to a window, and makes the socket non-blocking. No events end the announcements.
    bool async_select(HWND window, UINT message, int events) const;

    struct Readiness {
        const c_net_socket* readable = nullptr;  // null after a time-out or a failure
        bool failed = false;
    };

    // Waits until one of the open sockets, of which there must be one, can be read; earlier ones are preferred.
    [[nodiscard]] static Readiness wait_readable(std::span<const c_net_socket> sockets, uint32_t seconds);
    [[nodiscard]] Readiness wait_readable(uint32_t seconds) const { return wait_readable({this, 1}, seconds); }

private:
    bool adopt(SOCKET handle, socket_kind kind, ip_family family);
    void swap(c_net_socket& other);
    [[nodiscard]] bool is_overlapped() const { return kind_ >= socket_kind::overlapped_udp; }
    [[nodiscard]] Count wsa_send_patiently(Bytes data, WSAOVERLAPPED* record,
                                           LPWSAOVERLAPPED_COMPLETION_ROUTINE routine,
                                           const std::function<void()>& idle) const;

    const c_net_winsock_table* table_;
    SOCKET handle_ = INVALID_SOCKET;
    socket_kind kind_ = socket_kind::tcp;
    ip_family family_ = ip_family::v4;
};

}  // namespace qv
