#include "streams/transport/tcp/datagram_exchange.h"

#include <algorithm>
#include <span>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interfaces.h"
#include "streams/transport/net/ip_literal.h"
#include "streams/transport/net/network.h"
#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

c_net_addr broadcast_address_of(const c_net_addr& local) {
    const c_net_iface* owner = net_find_local_iface(local);
    return owner != nullptr ? owner->broadcast : net_default_broadcast(local);
}

// True for this machine's name and numbers, other than those of the loopback itself.
bool names_this_machine(const std::string& host, const c_net_addr& resolved) {
    if (net_is_ip_literal(host, port_suffix::refused)) return !resolved.is_loopback() && net_is_local_host(host);
    return equal_ignoring_case(host, os_computer_name()) && !equal_ignoring_case(host, "localhost");
}

}  // namespace

DatagramExchange::DatagramExchange(const TcpOperation& operation, const c_strm_bcast_pkt& request)
    : operation_{operation}, request_{request.write()}, server_ports_{operation.options.server_ports} {
    if (std::ranges::count(server_ports_, default_server_port) == 0) server_ports_.push_back(default_server_port);
}

bool DatagramExchange::open(bool want_ipv6) {
    const auto open_for = [this](ip_family family) {
        c_net_socket& socket = sockets_[to_underlying(family)];
        return tcp_open_socket(operation_, socket_use::datagrams, c_net_addr::any(family), socket) ==
               transport_result::ok;
    };
    return open_for(ip_family::v4) && (!want_ipv6 || !net_have_ipv6() || open_for(ip_family::v6));
}

void DatagramExchange::begin_pass() {
    ++passes_begun_;
    if (!first_pass()) operation_.log.write(msg::discovery_request_repeated);
}

bool DatagramExchange::is_admitted(const c_net_socket& socket) const {
    return admits(operation_.options.families, socket.family());
}

bool DatagramExchange::broadcast() const {
    bool sent = false;
    for (const c_net_socket& socket : sockets_) {
        if (socket.is_open() && (!is_admitted(socket) || broadcast_on(socket))) sent = true;
    }
    return sent;
}

std::vector<c_net_addr> DatagramExchange::broadcast_destinations(ip_family family) const {
    const std::span<const c_net_addr> local_addresses = operation_.port.local_addresses();
    const std::vector<std::string>& given = operation_.options.broadcast_addresses;

    std::vector<c_net_addr> destinations;
    if (local_addresses.empty()) destinations.push_back(net_limited_broadcast(family));
    for (const std::string& text : given) destinations.push_back(net_resolve(text));
    for (const c_net_addr& local : local_addresses) {
        if (given.empty() && local.valid()) destinations.push_back(broadcast_address_of(local));
    }
    std::erase_if(destinations,
                  [=](const c_net_addr& address) { return !address.valid() || address.family() != family; });
    return destinations;
}

bool DatagramExchange::broadcast_on(const c_net_socket& socket) const {
    bool sent = false;
    for (const c_net_addr& address : broadcast_destinations(socket.family())) {
        if (send_broadcast(socket, address)) sent = true;
    }
    return sent;
}

bool DatagramExchange::send_broadcast(const c_net_socket& socket, const c_net_addr& address) const {
    const bool allowed = socket.enable_broadcast();
    if (first_pass()) operation_.log.write(allowed ? msg::discovery_request_sending : msg::broadcast_not_allowed);
    if (!allowed) return false;

    const bool sent = send_to_ports(socket, address, reach::all_hosts);
    socket.enable_broadcast(false);
    return sent;
}

void DatagramExchange::send_to_hosts() const {
    for (const c_net_socket& socket : sockets_) {
        if (!socket.is_open() || !is_admitted(socket)) continue;
        for (const std::string& host : operation_.options.hosts) send_to_host(socket, host);
    }
}

void DatagramExchange::send_to_host(const c_net_socket& socket, const std::string& host) const {
    const ip_family family = socket.family();
    const c_net_addr address = net_resolve(host, family == ip_family::v4 ? only(family) : operation_.options.families);
    if (!address.valid() || address.family() != family) return;

    if (!send_to_ports(socket, address, reach::one_host)) operation_.log.write(msg::tcp_send_to_host_failed);
    if (names_this_machine(host, address)) send_to_ports(socket, net_loopback_addr(family), reach::one_host);
}

bool DatagramExchange::send_to_ports(const c_net_socket& socket, const c_net_addr& address, reach whom) const {
    const PortLog& log = operation_.log;
    const uint16_t own_port = address.get_port();
    bool sent = false;
    for (const uint16_t port : own_port != 0 ? std::span{&own_port, 1} : std::span{server_ports_}) {
        const c_net_addr destination = address.with_port(port);
        if (whom == reach::all_hosts && first_pass() && log.enabled()) {
            log.record(msg::tcp_broadcast_destination, to_text(destination, address_form::with_port));
        }
        sent = socket.sendto_addr(request_, destination).has_value();
        if (!sent) tcp_log_failed_call(log, "send()", socket);
    }
    return sent;
}

DatagramExchange::Arrival DatagramExchange::receive() {
    const auto [socket, wait_failed] = c_net_socket::wait_readable(sockets_, pass_seconds);
    if (socket == nullptr) return {wait_failed ? outcome::wait_failed : outcome::silence};

    c_net_addr sender;
    if (const c_net_socket::Count count = socket->recvfrom_addr(reply_, sender)) {
        return {outcome::datagram, Bytes{reply_}.first(*count), sender};
    }
    switch (const uint32_t error = socket->last_error()) {
        case WSAEMSGSIZE: return {.what = outcome::oversized, .sender = sender};
        case WSAECONNRESET: return {.what = outcome::refused, .error = error};
        default: return {.what = outcome::receive_failed, .error = error};
    }
}

}  // namespace qv
