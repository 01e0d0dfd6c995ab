// The library never links the system's socket library: every call goes through a table that is filled at run time.
#pragma once

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <iphlpapi.h>
// clang-format on

#include <cstdint>

#include "streams/transport/net/address.h"
#include "utils/os/library.h"

namespace qv {

// Entries that the loaded library lacks are null. Between load and unload the table is only read.
struct c_net_winsock_table {
    // A version is its major number times this plus its minor number: 22 stands for 2.2.
    static constexpr uint8_t major_version_unit = 10;
    static constexpr uint8_t first_overlapped_version = 2 * major_version_unit;

    [[nodiscard]] bool loaded() const { return socket_library != nullptr; }
    [[nodiscard]] bool overlapped() const { return version >= first_overlapped_version; }

    // A library that lacks one of these is of no use.
    decltype(&::socket) socket = nullptr;
    decltype(&::connect) connect = nullptr;
    decltype(&::listen) listen = nullptr;
    decltype(&::select) select = nullptr;
    decltype(&::setsockopt) setsockopt = nullptr;
    decltype(&::getsockopt) getsockopt = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::recvfrom) recvfrom = nullptr;
    decltype(&::sendto) sendto = nullptr;
    decltype(&::gethostbyname) gethostbyname = nullptr;
    decltype(&::gethostbyaddr) gethostbyaddr = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::getpeername) getpeername = nullptr;
    decltype(&::getprotobyname) getprotobyname = nullptr;
    decltype(&::getprotobynumber) getprotobynumber = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::gethostname) gethostname = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    decltype(&::accept) accept = nullptr;
    decltype(&::inet_ntoa) inet_ntoa = nullptr;
    decltype(&::inet_addr) inet_addr = nullptr;
    decltype(&::htons) htons = nullptr;
    decltype(&::htonl) htonl = nullptr;
    decltype(&::ntohs) ntohs = nullptr;
    decltype(&::ntohl) ntohl = nullptr;
    decltype(&::ioctlsocket) ioctlsocket = nullptr;
    decltype(&::shutdown) shutdown = nullptr;
    decltype(&::WSAGetLastError) WSAGetLastError = nullptr;
    decltype(&::WSASetLastError) WSASetLastError = nullptr;
    decltype(&::WSAStartup) WSAStartup = nullptr;
    decltype(&::WSACleanup) WSACleanup = nullptr;
    decltype(&::WSAAsyncSelect) WSAAsyncSelect = nullptr;
    decltype(&::WSAEventSelect) WSAEventSelect = nullptr;
    decltype(&::WSAEnumNetworkEvents) WSAEnumNetworkEvents = nullptr;

    // Version 2 is asked for only when all of these are there.
    decltype(&::WSAConnect) WSAConnect = nullptr;
    decltype(&::WSASocketA) WSASocketA = nullptr;
    decltype(&::WSARecvFrom) WSARecvFrom = nullptr;
    decltype(&::WSASendTo) WSASendTo = nullptr;
    decltype(&::WSARecv) WSARecv = nullptr;
    decltype(&::WSASend) WSASend = nullptr;
    decltype(&::WSAIoctl) WSAIoctl = nullptr;

    // Each of the rest may be missing.
    decltype(&::getaddrinfo) getaddrinfo = nullptr;
    decltype(&::freeaddrinfo) freeaddrinfo = nullptr;
    decltype(&::getnameinfo) getnameinfo = nullptr;
    LPFN_ACCEPTEX AcceptEx = nullptr;
    LPFN_GETACCEPTEXSOCKADDRS GetAcceptExSockaddrs = nullptr;
    decltype(&::GetIpAddrTable) GetIpAddrTable = nullptr;
    decltype(&::GetIfTable) GetIfTable = nullptr;
    decltype(&::GetAdaptersAddresses) GetAdaptersAddresses = nullptr;

    // As granted at start-up.
    uint8_t version = 0;
    bool have_ipv6 = false;

    // Not owners, because no library may be freed by a static destructor.
    module_handle socket_library = nullptr;
    module_handle ip_helper_library = nullptr;
};

// The table of the TCP/IP transport, loaded by net_startup.
extern constinit c_net_winsock_table winsock_table;

// From the library of that name alone, or for null from the first of the system's that will do. A failure leaves the
// table empty.
[[nodiscard]] bool net_winsock_load(c_net_winsock_table& table, const char* library_name);

// Harmless on an empty table.
void net_winsock_unload(c_net_winsock_table& table);

// Between the library's addresses and the system's.

[[nodiscard]] inline sockaddr* as_sockaddr(SocketAddress& address) {
    return reinterpret_cast<sockaddr*>(address.storage.data());
}

[[nodiscard]] inline const sockaddr* as_sockaddr(const SocketAddress& address) {
    return reinterpret_cast<const sockaddr*>(address.storage.data());
}

[[nodiscard]] inline c_net_addr net_address_of(const sockaddr* address, size_t length) {
    return c_net_addr::from_sockaddr({reinterpret_cast<const uint8_t*>(address), length});
}

static_assert(net_family_for(ip_family::v4) == AF_INET && net_family_for(ip_family::v6) == AF_INET6);

}  // namespace qv
