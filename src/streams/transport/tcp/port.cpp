#include "streams/transport/tcp/port.h"

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interfaces.h"
#include "streams/transport/net/network.h"
#include "streams/transport/network_port.h"
#include "streams/transport/tcp/connect.h"
#include "streams/transport/tcp/enumeration.h"
#include "streams/transport/tcp/probe.h"
#include "utils/message_ids.h"
#include "utils/os/system_info.h"
#include "utils/strings.h"

namespace qv {
namespace {

constinit std::atomic<bool> overlapped_connections = true;

// Null leaves the choice to the network layer.
const char* socket_library_for(const TcpOptions& options) {
    if (options.socket_library) return options.socket_library->c_str();
    return os_is_win9x() ? "wsock32.dll" : nullptr;
}

std::string version_text(uint8_t version) {
    constexpr uint8_t unit = c_net_winsock_table::major_version_unit;
    return std::to_string(version / unit) + '.' + std::to_string(version % unit);
}

std::vector<c_net_addr> interface_addresses(const PortLog& log) {
    std::vector<c_net_addr> addresses;
    for (const c_net_iface& local : net_list_interfaces()) {
        addresses.push_back(local.address);
        log.write(msg::tcp_local_address, local.address_text());
    }
    return addresses;
}

std::vector<c_net_addr> given_addresses(const std::vector<std::string>& texts) {
    std::vector<c_net_addr> addresses;
    for (const std::string& text : texts) {
        if (!ascii_equal_ignoring_case(text, no_local_address)) {
            addresses.push_back(net_resolve(text));
        } else if (texts.size() > 1) {
            addresses.emplace_back();
        }
    }
    return addresses;
}

}  // namespace

NewPort tcp_pconn_create(const PortContext& context, std::string_view link_params, DebugLogClient* log) {
    return network_port_create<tcp_pconn>(tcp_parse_link_params, context, link_params, log);
}

tcp_pconn::tcp_pconn(const PortContext& context)
    : c_strm_pconn{context},
      window_{{.window_class = "tcp_pconn", .title = "SQL_TCP_PORT", .thread = "TCP Window Thread"}} {}

tcp_pconn::~tcp_pconn() {
    window_.stop();
    if (network_started_) net_shutdown();
}

bool tcp_pconn::start_socket_layer(const TcpOptions& options, const PortLog& log) {
    if (!window_.register_class()) return false;
    network_started_ = true;
    if (!net_startup(socket_library_for(options))) return false;

    log.write(msg::socket_library_version, version_text(winsock_table.version));
    if (!winsock_table.overlapped()) overlapped_connections = false;
    return true;
}

transport_result tcp_pconn::start(std::string_view link_params, DebugLogClient* log) {
    const PortLog port_log{logger(), log};
    const std::optional<TcpOptions> options = tcp_parse_link_params(link_params, port_log);
    if (!options) return transport_result::failed;

    local_addresses_ =
        options->local_addresses.empty() ? interface_addresses(port_log) : given_addresses(options->local_addresses);
    return window_.start() ? transport_result::ok : transport_result::failed;
}

transport_result tcp_pconn::connect(ConnectAttempt& attempt) {
    const PortLog log{logger(), attempt.log};
    const std::optional<TcpOptions> options = tcp_parse_link_params(attempt.link_params, log);
    return options ? tcp_pconn_connect({*this, *options, log}, attempt) : network_port_refuse_params(*this, attempt);
}

bool tcp_pconn::find_servers(c_srv_list& servers, DebugLogClient* log, uint32_t flags) {
    const TcpOptions defaults;
    return tcp_pconn_enum_servers({*this, defaults, {logger(), log}}, servers,
                                  Flags<find_servers_flag>::from_bits(flags));
}

bool tcp_pconn::probe_server(std::string_view name, std::string_view host, uint16_t port) {
    const c_net_addr address = net_resolve_with_port(host, port);
    const TcpOptions defaults;
    c_net_socket socket;
    return address.valid() &&
           tcp_probe_address({*this, defaults, {logger(), nullptr}}, name, address, socket) == transport_result::ok;
}

bool tcp_pconn::uses_overlapped_connections() {
    return overlapped_connections;
}

uint16_t tcp_pconn::next_client_port(std::span<const uint16_t> client_ports) {
    return client_ports[client_port_cursor_++ % client_ports.size()];
}

}  // namespace qv
