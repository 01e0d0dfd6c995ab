/*
 * Gathers the socket functions of an SPX port from several libraries, starts the socket library
 * and asks the bindery for a server's address. load must succeed first, because start and the
 * look-up call through the pointers that it fills. The look-up turns the system's answer into an
 * IpxAddress, and gives nothing when there is no usable record.
 */
#include "streams/transport/spx/socket_layer.h"

#include <svcguid.h>
#include <wsipx.h>

#include <algorithm>
#include <array>

#include "streams/transport/spx/socket_address.h"
#include "utils/message_ids.h"
#include "utils/os/registry.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

constexpr size_t host_name_size = 127;
constexpr uint16_t database_service_type = 0x0328;
constexpr size_t bindery_answer_size = 1024;

// Settled once per process, so only the look-up that settles it says that there is none.
bool has_bindery_client(const PortLog& log) {
    const auto has_service = [](const char* name) {
        return registry_key_exists(registry_root::local_machine,
                                   std::string{R"(SYSTEM\CurrentControlSet\Services\)"} + name);
    };
    // The first call decides for the whole process, so a client that is installed later goes
    // unnoticed until a restart.
    static const bool installed = [&] {
        const bool found = has_service("NWCWorkstation") || has_service("NetWareWorkstation");
        if (!found) log.write(msg::spx_no_bindery_client);
        return found;
    }();
    return installed;
}

}  // namespace

// A library that does not load is only logged; the result depends on whether the others supply
// every function. The order of the names is the order of preference.
bool SpxSocketLayer::load(std::span<const std::string> library_names, const PortLog& log) {
    for (const std::string& name : library_names) {
        log.write(msg::spx_loading_library, name);
        if (DynamicLibrary library = dll_load_quiet(name.c_str())) {
            libraries_.push_back(std::move(library));
        } else {
            log.write(msg::spx_library_not_loaded, name);
        }
    }
    if (bind_entries()) return true;
    log.write(msg::spx_entry_point_missing);
    return false;
}

bool SpxSocketLayer::bind_entries() {
    const auto bind_first = [this](auto& entry, const char* name) {
        return std::ranges::any_of(libraries_,
                                   [&](const DynamicLibrary& library) { return library.bind(entry, name); });
    };
// The table's field name doubles as the exported name, so a field cannot be renamed on its own.
#define QV_BIND(entry) bind_first(table_.entry, #entry)
    // The chain stops at the first function that no library has, which leaves the later pointers
    // unset. The table is therefore unusable after a false result.
    return QV_BIND(socket) && QV_BIND(bind) && QV_BIND(listen) && QV_BIND(closesocket) && QV_BIND(sendto) &&
           QV_BIND(send) && QV_BIND(recvfrom) && QV_BIND(recv) && QV_BIND(select) && QV_BIND(setsockopt) &&
           QV_BIND(gethostname) && QV_BIND(shutdown) && QV_BIND(WSAGetLastError) && QV_BIND(ioctlsocket) &&
           QV_BIND(getsockname) && QV_BIND(connect) && QV_BIND(WSAAsyncSelect) && QV_BIND(WSAStartup) &&
           bind_first(get_address_by_name_, "GetAddressByNameA");
#undef QV_BIND
}

bool SpxSocketLayer::start(const PortLog& log) const {
    const auto can_read_host_name = [this] {
        std::array<char, host_name_size> name{};
        return table_.gethostname(name.data(), name.size()) == 0;
    };
    // gethostname() serves as a test of whether the library is running. Any error but
    // WSANOTINITIALISED also proves that it is, even a name too long for the buffer.
    if (can_read_host_name() || table_.WSAGetLastError() != WSANOTINITIALISED) return true;

    WSADATA granted{};
    if (table_.WSAStartup(MAKEWORD(1, 1), &granted) != 0) {
        log.write(msg::socket_library_not_started, "WinSock");
        return false;
    }
    if (can_read_host_name()) return true;
    log.write(msg::spx_call_failed, "gethostname()", static_cast<uint32_t>(table_.WSAGetLastError()));
    return false;
}

std::optional<IpxAddress> SpxSocketLayer::look_up_in_bindery(std::string service_name, const PortLog& log) const {
    log.write(msg::spx_bindery_lookup, service_name);
    // Only the 9x family can be asked without a NetWare client.
    if (!os_is_win9x() && !has_bindery_client(log)) return std::nullopt;

    // The records come first in the answer, and the addresses that they point to behind them.
    std::array<CSADDR_INFO, (bindery_answer_size + sizeof(CSADDR_INFO) - 1) / sizeof(CSADDR_INFO)> answer{};
    // The array is rounded up to whole records, which also aligns it for them: with 24-byte
    // records, 1047 / 24 gives 43 of them, or 1032 bytes. The call is told of 1024.
    DWORD size = bindery_answer_size;
    GUID service_class = SVCID_NETWARE(database_service_type);
    // The zero ends the list of protocols.
    std::array protocols{NSPROTO_IPX, 0};
    const int count = get_address_by_name_(NS_SAP, &service_class, service_name.data(), protocols.data(), 0, nullptr,
                                           answer.data(), &size, nullptr, nullptr);
    log.write(msg::spx_bindery_addresses, count);

    // The record says how long its address is; a short one leaves the rest of the address zero.
    const SOCKET_ADDRESS& remote = answer.front().RemoteAddr;
    // Only the first record is used, however many there are. A length of zero or less must be
    // turned away before the conversion to size_t, where a negative one would become huge.
    if (count < 1 || remote.lpSockaddr == nullptr || remote.iSockaddrLength <= 0) return std::nullopt;
    // A length of 10, for example, covers the family, the network and four bytes of the node, and
    // the node's last two bytes become zero.
    const size_t length = std::min<size_t>(remote.iSockaddrLength, sizeof(SOCKADDR_IPX));
    return ipx_from_sockaddr({reinterpret_cast<const uint8_t*>(remote.lpSockaddr), length});
}

}  // namespace qv
