#include "streams/transport/tcp/enumeration.h"

#include <algorithm>
#include <span>

#include "streams/transport/net/address_text.h"
#include "streams/transport/tcp/datagram_exchange.h"
#include "streams/transport/tcp/directory_use.h"
#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

using outcome = DatagramExchange::outcome;

constexpr size_t max_address_text_length = 80;

c_strm_bcast_pkt request_for(Flags<find_servers_flag> flags) {
    c_strm_bcast_pkt request = c_strm_bcast_pkt::tds_request();
    if (flags.has(find_servers_flag::database_names)) request.set_databases(std::nullopt);
    return request;
}

void add_server_of(const DatagramExchange::Arrival& arrival, c_srv_list& servers) {
    c_strm_bcast_pkt reply{discovery_kind::tds_reply};
    if (!reply.parse(arrival.bytes) || !reply.is_reply()) return;

    const uint16_t port = reply.port != 0 ? reply.port : default_server_port;
    const c_net_addr named = reply.address_text.empty() ? c_net_addr{} : net_resolve(reply.address_text);
    const c_net_addr& address = named.valid() ? named : arrival.sender;
    servers.add({.port = port, .name = reply.name.value_or(""), .address = address.with_port(port)}, reply.databases);
}

// One pass's worth. False when receiving failed.
bool collect_replies(const TcpOperation& operation, DatagramExchange& exchange, c_srv_list& servers) {
    const uint64_t start = tick_clock_ms();
    do {
        const DatagramExchange::Arrival arrival = exchange.receive();
        if (arrival.what == outcome::silence || arrival.what == outcome::wait_failed) break;
        if (arrival.what == outcome::receive_failed) {
            operation.log.write(msg::socket_call_failed, "recvfrom()", arrival.error);
            return false;
        }
        if (arrival.what == outcome::datagram) add_server_of(arrival, servers);
    } while (tick_clock_ms() - start <= DatagramExchange::pass_ms);
    return true;
}

bool run_passes(const TcpOperation& operation, DatagramExchange& exchange, c_srv_list& servers) {
    const uint32_t passes = operation.options.timeout_seconds;
    operation.log.write(msg::discovery_time_limit, passes);
    const uint64_t start = tick_clock_ms();
    do {
        exchange.begin_pass();
        if (!exchange.broadcast() || !collect_replies(operation, exchange, servers)) return false;
    } while (tick_clock_ms() - start <= passes * DatagramExchange::pass_ms);
    return true;
}

bool is_loopback_duplicate(const c_srv_entry& entry, const c_srv_list& servers,
                           std::span<const c_net_addr> local_addresses) {
    if (entry.protocol != link_protocol::tcpip || !entry.address || !entry.address->is_loopback()) return false;
    return std::ranges::any_of(local_addresses, [&](const c_net_addr& local) {
        return !local.is_loopback() && servers.find({.port = entry.port, .name = entry.name, .address = local});
    });
}

// A server on this machine that also answered at a real address is listed under that one alone.
void tcp_drop_loopback_duplicates(c_srv_list& servers, std::span<const c_net_addr> local_addresses) {
    for (const c_srv_entry* entry = servers.first(); entry != nullptr;) {
        const bool removed = is_loopback_duplicate(*entry, servers, local_addresses) && servers.remove_current();
        entry = removed ? servers.first() : servers.next();
    }
}

// A server with several addresses gets numbers, because the names of those addresses might all read the same.
void tcp_fill_address_texts(const c_srv_list& servers, Flags<find_servers_flag> flags) {
    const c_srv_entry* previous = nullptr;
    for (c_srv_entry& entry : servers.entries()) {
        if (entry.protocol != link_protocol::tcpip || entry.address_text || !entry.address) continue;
        const auto shares_name = [&](const c_srv_entry* other) {
            return other != nullptr && other->name == entry.name;
        };
        const bool ambiguous = shares_name(previous) || shares_name(servers.entries().after(entry));

        Flags<address_form> form;
        form.set(address_form::name_lookup, !flags.has(find_servers_flag::numeric_addresses) && !ambiguous);
        form.set(address_form::with_port, flags.has(find_servers_flag::addresses_with_port));
        entry.address_text = to_text(*entry.address, form).substr(0, max_address_text_length);
        previous = &entry;
    }
}

}  // namespace

bool tcp_pconn_enum_servers(const TcpOperation& operation, c_srv_list& servers, Flags<find_servers_flag> flags) {
    tcp_list_directory(operation, servers);
    if (operation.options.broadcasts != broadcast_mode::all) return false;
    DatagramExchange exchange{operation, request_for(flags)};
    if (!exchange.open(true)) return false;

    const bool complete = run_passes(operation, exchange, servers);
    if (complete) tcp_drop_loopback_duplicates(servers, operation.port.local_addresses());
    tcp_fill_address_texts(servers, flags);
    return complete;
}

}  // namespace qv
