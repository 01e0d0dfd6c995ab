/*
 * Finds a server over TCP/IP and turns the way to it into a connection that is handed to the port.
 * The search goes from one source to the next until a place answers, and leaves the address in
 * `address_` and, after a probe, the connected socket in `socket_`. Where the search ends without
 * a socket, one is opened afterwards. The connection object then takes the socket over, so each
 * search object serves a single attempt.
 */
#include "streams/transport/tcp/connect.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interfaces.h"
#include "streams/transport/net/ip_literal.h"
#include "streams/transport/net/network.h"
#include "streams/transport/network_port.h"
#include "streams/transport/tcp/directory_use.h"
#include "streams/transport/tcp/overlapped_connection.h"
#include "streams/transport/tcp/port.h"
#include "streams/transport/tcp/probe.h"
#include "streams/transport/tcp/search.h"
#include "streams/transport/tcp/window_connection.h"
#include "utils/memory.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

// Keeps references to the operation and the attempt, so both must outlive it. The attempt is also
// the way back to the caller for the address that was found and for an error text.
class Connector {
public:
    Connector(const TcpOperation& operation, ConnectAttempt& attempt)
        : operation_{operation}, options_{operation.options}, log_{operation.log}, attempt_{attempt} {}

    [[nodiscard]] transport_result connect();

private:
    [[nodiscard]] transport_result locate_server();
    [[nodiscard]] bool try_cached_address();
    [[nodiscard]] bool try_published_addresses(std::span<const c_net_addr> addresses);
    [[nodiscard]] bool may_use_family(ip_family family, std::string_view address_text) const;
    [[nodiscard]] transport_result find_server();
    [[nodiscard]] bool probe_host(const std::string& host);
    [[nodiscard]] bool probe_ports(c_net_addr address);
    [[nodiscard]] transport_result probe(const c_net_addr& address);
    void remember_address();
    [[nodiscard]] std::unique_ptr<c_strm_tcp_conn_base> make_connection();

    [[nodiscard]] std::string_view server_name() const { return attempt_.server_name.value_or(""); }

    const TcpOperation& operation_;
    const TcpOptions& options_;
    const PortLog& log_;
    ConnectAttempt& attempt_;

    // Where the server was found. A probe leaves the socket connected to it; a datagram does not.
    c_net_addr address_;
    c_net_socket socket_;
};

transport_result Connector::connect() {
    if (const transport_result result = locate_server(); result != transport_result::ok) return result;
    // After a successful probe the socket is already open, and opening another would waste that
    // connection. After a datagram search this is where it gets connected.
    if (!socket_.is_open() &&
        tcp_open_socket(operation_, socket_use::connection, address_, socket_) != transport_result::ok) {
        return transport_result::failed;
    }
    log_.write(msg::server_found_on_link, server_name(), strm_protocol_name(link_protocol::tcpip));
    // This check comes after the search, so a server on another machine is first found and logged,
    // and then turned down.
    if (options_.local_only && !net_is_local_addr(address_)) return transport_result::not_found;

    std::unique_ptr<c_strm_tcp_conn_base> connection = make_connection();
    // A connection that could not be created and one that could not be prepared end alike; neither
    // reaches the port.
    if (!connection || !connection->prepare()) return transport_result::failed;
    return network_port_hand_over(operation_.port, std::move(connection), attempt_);
}

transport_result Connector::locate_server() {
    if (try_cached_address()) return transport_result::ok;

    const std::optional<std::vector<c_net_addr>> published = tcp_directory_addresses(operation_, server_name());
    if (published && try_published_addresses(*published)) return transport_result::ok;
    // One open way is enough. With broadcasts off and one host named, the search goes on and can
    // still end as not_found; with broadcasts off and no hosts it stops here.
    if (options_.broadcasts == broadcast_mode::all || !options_.hosts.empty()) return find_server();

    // Options that leave no way to search are at fault, unless they could count on the directory.
    if (!published) {
        attempt_.error = strm_msg_text(msg::tcp_host_required);
        return transport_result::failed;
    }
    log_.write(msg::tcp_no_other_way);
    return transport_result::not_found;
}

// False only means that the search goes on. Text that is neither an IPv6 nor an IPv4 literal
// passes both family checks and is left to net_resolve. Success leaves `attempt_.address` as it
// is, since that is the address that was tried.
bool Connector::try_cached_address() {
    const std::string& text = attempt_.address;
    if (text.empty()) return false;
    if (net_is_ipv6_literal(text, port_suffix::allowed) && !may_use_family(ip_family::v6, text)) return false;
    if (net_is_ipv4_literal(text, port_suffix::allowed) && !may_use_family(ip_family::v4, text)) return false;
    if (options_.broadcasts == broadcast_mode::none) log_.write(msg::tcp_cached_address_ignored);
    // Only the mode `all` without `local_only` lets the cached address be used; of the refusals
    // here, just the mode `none` is logged.
    if (options_.broadcasts != broadcast_mode::all || options_.local_only) return false;

    log_.write(msg::tcp_trying_cached_address, text);
    const c_net_addr address = net_resolve(text);
    if (!address.valid() || probe(address) != transport_result::ok) return false;
    log_.write(msg::tcp_server_found_at, to_text(address));
    return true;
}

// The first address that answers ends the loop, so the order of the list decides. `address_` then
// still holds that address, which remember_address relies on.
bool Connector::try_published_addresses(std::span<const c_net_addr> addresses) {
    const bool found = std::ranges::any_of(addresses, [this](const c_net_addr& address) {
        return may_use_family(address.family(), to_text(address)) && probe(address) == transport_result::ok;
    });
    if (found) remember_address();
    return found;
}

// Logs why not.
bool Connector::may_use_family(ip_family family, std::string_view address_text) const {
    const bool ipv6 = family == ip_family::v6;
    // Whether the machine has IPv6 is asked only for an IPv6 address that the options admit.
    if (admits(options_.families, family) && (!ipv6 || net_have_ipv6())) return true;
    log_.write(ipv6 ? msg::tcp_ipv6_address_skipped : msg::tcp_ipv4_address_skipped, address_text);
    return false;
}

transport_result Connector::find_server() {
    // The cached and published addresses may be probed without a server name, but a search by
    // hosts or datagrams needs one.
    if (!attempt_.server_name) {
        log_.write(msg::tcp_server_name_required);
        return transport_result::failed;
    }
    log_.write(msg::tcp_looking_for_server, server_name());

    const bool at_host = std::ranges::any_of(options_.hosts, [this](const auto& host) { return probe_host(host); });
    if (!at_host) {
        if (options_.broadcasts == broadcast_mode::none) return transport_result::not_found;
        // The search gets `address_` to fill in but not `socket_`, which is why connect() may
        // still have to open one.
        const transport_result result = tcp_search_server(operation_, server_name(), address_);
        if (result != transport_result::ok) return result;
    }
    remember_address();
    return transport_result::ok;
}

// Tries IPv4 before IPv6, and goes on to the second family when the first does not answer. The
// host is logged as unknown only if no admitted family gave an address, not when it resolved but
// stayed silent.
bool Connector::probe_host(const std::string& host) {
    log_.write(msg::trying_host, host);
    bool resolved = false;
    for (const ip_family family : {ip_family::v4, ip_family::v6}) {
        if (!admits(options_.families, family)) continue;
        const c_net_addr address = net_resolve(host, only(family));
        if (!address.valid()) continue;
        if (probe_ports(address)) return true;
        resolved = true;
    }
    if (!resolved) log_.write(msg::tcp_host_unknown, host);
    return false;
}

bool Connector::probe_ports(c_net_addr address) {
    const uint16_t own_port = address.get_port();
    // A port that came with the address replaces the configured list. The span points at
    // `own_port`, which must therefore live as long as the loop.
    for (const uint16_t port : own_port != 0 ? std::span{&own_port, 1} : std::span{options_.server_ports}) {
        transport_result result = probe(address.with_port(port));

        // A server on this machine may be listening on the loopback address alone.
        if (result == transport_result::not_found && !address.is_loopback() && net_is_local_addr(address)) {
            // The change lasts for the remaining ports. With ports 5000 and 5001, the local
            // address is tried at 5000, then loopback at 5000, then loopback at 5001.
            address = net_loopback_addr(address.family());
            log_.write(msg::trying_host, "localhost");
            result = probe(address.with_port(port));
        }
        // Only not_found leads to the next port. Any other failure ends the search at this
        // address.
        if (result != transport_result::not_found) return result == transport_result::ok;
    }
    return false;
}

transport_result Connector::probe(const c_net_addr& address) {
    // Set before the outcome is known, so after a failed probe it names the last place tried, not
    // a server.
    address_ = address;
    return tcp_probe_address(operation_, server_name(), address_, socket_);
}

void Connector::remember_address() {
    // The port is kept in the text because try_cached_address probes what it resolves directly,
    // without going through the list of ports.
    attempt_.address = to_text(address_, address_form::with_port);
    log_.write(msg::tcp_server_found_at, attempt_.address);
}

std::unique_ptr<c_strm_tcp_conn_base> Connector::make_connection() {
    // The local address has to be read before the socket is moved into the connection below;
    // `socket_` is not to be used after that.
    const std::string local_text = to_text(socket_.local_addr(), address_form::with_port);
    if (!local_text.empty()) log_.write(msg::tcp_connected_from, local_text);

    if (tcp_pconn::uses_overlapped_connections()) {
        return try_new<c_strm_tcp_async_conn>(operation_, std::move(socket_), address_);
    }
    return try_new<c_strm_tcp_conn>(operation_, std::move(socket_), address_);
}

}  // namespace

transport_result tcp_pconn_connect(const TcpOperation& operation, ConnectAttempt& attempt) {
    return Connector{operation, attempt}.connect();
}

}  // namespace qv
