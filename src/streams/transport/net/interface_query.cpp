#include "streams/transport/net/interface_query.h"

#include <algorithm>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/network.h"
#include "streams/transport/net/winsock_table.h"
#include "utils/memory.h"

namespace qv {
namespace {

using Interfaces = std::vector<c_net_iface>;

constexpr size_t max_name_length = 255;
constexpr size_t host_name_size = 128;

// Asks once for the size, which `query` answers with `too_small`, and once for the table. Null on failure.
template <class Table, class Query>
MemPtr<Table> read_system_table(DWORD too_small, Query query) {
    ULONG size = 0;
    if (query(nullptr, &size) != too_small) return nullptr;
    MemPtr<Table> table{static_cast<Table*>(mem_alloc(size))};
    if (query(table.get(), &size) != NO_ERROR) return nullptr;
    return table;
}

template <class Table>
auto rows_of(const MemPtr<Table>& table) {
    using Rows = std::span<const std::remove_extent_t<decltype(Table::table)>>;
    return table ? Rows{&table->table[0], table->dwNumEntries} : Rows{};
}

MemPtr<MIB_IPADDRTABLE> net_get_ip_addr_table() {
    if (winsock_table.GetIpAddrTable == nullptr) return nullptr;
    return read_system_table<MIB_IPADDRTABLE>(ERROR_INSUFFICIENT_BUFFER, [](MIB_IPADDRTABLE* table, ULONG* size) {
        return winsock_table.GetIpAddrTable(table, size, FALSE);
    });
}

MemPtr<MIB_IFTABLE> net_get_if_table() {
    if (winsock_table.GetIfTable == nullptr) return nullptr;
    return read_system_table<MIB_IFTABLE>(ERROR_INSUFFICIENT_BUFFER, [](MIB_IFTABLE* table, ULONG* size) {
        return winsock_table.GetIfTable(table, size, FALSE);
    });
}

c_net_addr from_network_order(DWORD ipv4) {
    return c_net_addr{winsock_table.ntohl(ipv4)};
}

void set_netmask(c_net_iface& record, const MIB_IPADDRROW& row) {
    record.netmask = from_network_order(row.dwMask);
    record.broadcast = net_subnet_broadcast(record.address, record.netmask);
}

void set_physical_address(c_net_iface& record, const uint8_t* bytes, size_t length) {
    std::copy_n(bytes, std::min(length, record.physical_address.size()), record.physical_address.begin());
}

std::string narrow_name(const wchar_t* name) {
    std::string text(WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text.substr(0, std::min(text.find('\0'), max_name_length));
}

bool is_offered(const IP_ADAPTER_ADDRESSES& adapter, const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
    if (adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK) return unicast.SuffixOrigin != IpSuffixOriginLinkLayerAddress;
    return (unicast.Flags & IP_ADAPTER_ADDRESS_DNS_ELIGIBLE) != 0;
}

void add_adapter(Interfaces& interfaces, const IP_ADAPTER_ADDRESSES& adapter) {
    for (const auto* unicast = adapter.FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
        const c_net_addr address = net_address_of(unicast->Address.lpSockaddr, unicast->Address.iSockaddrLength);
        if (!is_offered(adapter, *unicast) || !address.valid() || (address.is_ipv6() && !net_have_ipv6())) continue;

        c_net_iface& record = interfaces.emplace_back();
        record.set_address(address);
        record.index = adapter.Ipv6IfIndex;
        record.carries_ipv4 = adapter.IfIndex != 0;
        record.carries_ipv6 = adapter.Ipv6IfIndex != 0;
        record.name = narrow_name(adapter.FriendlyName);
        set_physical_address(record, adapter.PhysicalAddress, adapter.PhysicalAddressLength);
    }
}

// The adapter list tells no netmasks.
void add_netmasks(Interfaces& interfaces) {
    const MemPtr<MIB_IPADDRTABLE> table = net_get_ip_addr_table();
    for (const MIB_IPADDRROW& row : rows_of(table)) {
        for (c_net_iface& record : interfaces) {
            if (!record.address.is_ipv6() && record.address.equals(from_network_order(row.dwAddr))) {
                set_netmask(record, row);
            }
        }
    }
}

std::optional<Interfaces> query_adapter_list() {
    const auto adapters =
        read_system_table<IP_ADAPTER_ADDRESSES>(ERROR_BUFFER_OVERFLOW, [](IP_ADAPTER_ADDRESSES* list, ULONG* size) {
            return winsock_table.GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_DNS_SERVER, nullptr, list, size);
        });
    if (!adapters) return std::nullopt;

    Interfaces interfaces;
    for (const IP_ADAPTER_ADDRESSES* adapter = adapters.get(); adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus == IfOperStatusUp && adapter->IfType != IF_TYPE_TUNNEL)
            add_adapter(interfaces, *adapter);
    }
    add_netmasks(interfaces);
    return interfaces;
}

// The address table tells no names and no physical addresses.
void add_descriptions(Interfaces& interfaces) {
    const MemPtr<MIB_IFTABLE> table = net_get_if_table();
    for (const MIB_IFROW& row : rows_of(table)) {
        for (c_net_iface& record : interfaces) {
            if (record.index != row.dwIndex) continue;
            set_physical_address(record, row.bPhysAddr, row.dwPhysAddrLen);
            record.name = terminated_text_of(row.bDescr).substr(0, std::min<size_t>(row.dwDescrLen, max_name_length));
        }
    }
}

Interfaces query_address_table() {
    Interfaces interfaces;
    const MemPtr<MIB_IPADDRTABLE> table = net_get_ip_addr_table();
    for (const MIB_IPADDRROW& row : rows_of(table)) {
        if (row.dwAddr == INADDR_ANY) continue;
        c_net_iface& record = interfaces.emplace_back();
        record.index = row.dwIndex;
        record.address = from_network_order(row.dwAddr);
        set_netmask(record, row);
    }
    add_descriptions(interfaces);
    return interfaces;
}

Interfaces query_host_name() {
    Interfaces interfaces;
    std::array<char, host_name_size> name{};
    if (winsock_table.gethostname(name.data(), host_name_size) != 0) return interfaces;
    for (const c_net_addr& address : net_ipv4_addresses_of(name.data())) interfaces.emplace_back().set_address(address);
    return interfaces;
}

}  // namespace

std::optional<Interfaces> net_query_interfaces() {
    if (!winsock_table.loaded()) return std::nullopt;
    if (winsock_table.GetAdaptersAddresses != nullptr) return query_adapter_list();
    return winsock_table.GetIpAddrTable != nullptr ? query_address_table() : query_host_name();
}

}  // namespace qv
