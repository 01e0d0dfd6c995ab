#include "streams/transport/net/winsock_table.h"

namespace qv {

constinit c_net_winsock_table winsock_table;

namespace {

#define QV_BIND(entry) library.bind(table.entry, #entry)

bool bind_required_entries(c_net_winsock_table& table, const DynamicLibrary& library) {
    return QV_BIND(socket) && QV_BIND(listen) && QV_BIND(connect) && QV_BIND(select) && QV_BIND(setsockopt) &&
           QV_BIND(getsockopt) && QV_BIND(recv) && QV_BIND(send) && QV_BIND(recvfrom) && QV_BIND(sendto) &&
           QV_BIND(gethostbyname) && QV_BIND(gethostbyaddr) && QV_BIND(getprotobyname) && QV_BIND(getprotobynumber) &&
           QV_BIND(inet_ntoa) && QV_BIND(getsockname) && QV_BIND(getpeername) && QV_BIND(bind) &&
           QV_BIND(gethostname) && QV_BIND(closesocket) && QV_BIND(accept) && QV_BIND(inet_addr) && QV_BIND(htons) &&
           QV_BIND(htonl) && QV_BIND(ntohs) && QV_BIND(ntohl) && QV_BIND(ioctlsocket) && QV_BIND(shutdown) &&
           QV_BIND(WSAStartup) && QV_BIND(WSACleanup) && QV_BIND(WSAGetLastError) && QV_BIND(WSASetLastError) &&
           QV_BIND(WSAAsyncSelect) && QV_BIND(WSAEventSelect) && QV_BIND(WSAEnumNetworkEvents);
}

// True when the library has all that version 2 needs.
bool bind_optional_entries(c_net_winsock_table& table, const DynamicLibrary& library) {
    QV_BIND(getnameinfo);
    if (!(QV_BIND(WSAConnect) && QV_BIND(WSARecvFrom) && QV_BIND(WSASendTo) && QV_BIND(WSARecv) && QV_BIND(WSASend) &&
          QV_BIND(WSAIoctl))) {
        return false;
    }
    // A resolver whose results cannot be freed is no resolver.
    if (QV_BIND(freeaddrinfo)) QV_BIND(getaddrinfo);
    return QV_BIND(WSASocketA);
}

void load_ip_helper(c_net_winsock_table& table) {
    DynamicLibrary library = dll_load_quiet("IpHlpApi.dll");
    if (!library) return;
    QV_BIND(GetIpAddrTable);
    QV_BIND(GetIfTable);
    QV_BIND(GetAdaptersAddresses);
    table.ip_helper_library = library.release();
}

#undef QV_BIND

bool start_library(c_net_winsock_table& table, WORD wanted_version) {
    WSADATA granted{};
    if (table.WSAStartup(wanted_version, &granted) != 0) return false;
    table.version = static_cast<uint8_t>(LOBYTE(granted.wVersion) * c_net_winsock_table::major_version_unit +
                                         HIBYTE(granted.wVersion));
    return true;
}

template <class Entry>
Entry query_extension(const c_net_winsock_table& table, SOCKET probe, GUID name) {
    Entry entry = nullptr;
    DWORD size = 0;
    const int result = table.WSAIoctl(probe, SIO_GET_EXTENSION_FUNCTION_POINTER, &name, sizeof name, &entry,
                                      sizeof entry, &size, nullptr, nullptr);
    return result == 0 ? entry : nullptr;
}

void bind_extensions(c_net_winsock_table& table) {
    const SOCKET probe = table.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) return;
    table.GetAcceptExSockaddrs = query_extension<LPFN_GETACCEPTEXSOCKADDRS>(table, probe, WSAID_GETACCEPTEXSOCKADDRS);
    table.AcceptEx = query_extension<LPFN_ACCEPTEX>(table, probe, WSAID_ACCEPTEX);
    table.closesocket(probe);
}

bool can_create_ipv6_socket(const c_net_winsock_table& table) {
    const SOCKET probe = table.socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) return false;
    table.closesocket(probe);
    return true;
}

// The caller's table is filled only after WSAStartup has succeeded, so that unloading never cancels a start that the
// application made.
bool net_winsock_load_from(c_net_winsock_table& out, const char* library_name) {
    c_net_winsock_table table;
    DynamicLibrary library = dll_load_quiet(library_name);
    if (!library || !bind_required_entries(table, library)) return false;

    const bool version_2 = bind_optional_entries(table, library);
    if (!start_library(table, version_2 ? MAKEWORD(2, 2) : MAKEWORD(1, 1))) return false;
    table.socket_library = library.release();

    if (table.WSAIoctl != nullptr) bind_extensions(table);
    load_ip_helper(table);
    table.have_ipv6 = table.getnameinfo != nullptr && can_create_ipv6_socket(table);
    out = table;
    return true;
}

}  // namespace

bool net_winsock_load(c_net_winsock_table& table, const char* library_name) {
    if (library_name != nullptr) return net_winsock_load_from(table, library_name);
    return net_winsock_load_from(table, "ws2_32.dll") || net_winsock_load_from(table, "wsock32.dll");
}

void net_winsock_unload(c_net_winsock_table& table) {
    if (!table.loaded()) return;
    table.WSACleanup();
    dll_unload(table.socket_library);
    if (table.ip_helper_library != nullptr) dll_unload(table.ip_helper_library);
    table = {};
}

}  // namespace qv
