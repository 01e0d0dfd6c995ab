#include "streams/transport/tcp/options.h"

#include <algorithm>
#include <array>

#include "streams/transport/net/ip_literal.h"
#include "utils/strings.h"

namespace qv {
namespace {

auto empty_option_table() {
    using enum link_option_kind;
    return std::to_array<LinkOption>({
        {"Host", "IP", text_list},
        {"Broadcast", "BCAST", text_list},
        {"Timeout", "TO", u32},
        {"DoBroadcast", "DoBroad", text},
        {"ServerPort", "Port", port_list},
        {"MyIP", "Me", text_list},
        {"ReceiveBufferSize", "RcvBufSz", size},
        {"SendBufferSize", "SndBufSz", size},
        {"LocalOnly", "LO", boolean},
        {"DLL", "DLL", text_list},
        {"ClientPort", "CPort", port_list},
        {"VerifyServerName", "Verify", boolean},
        {"LDAP", "LDAP", text},
        {"ipv6", "v6", text},
    });
}

bool is_local_address_text(const std::string& text) {
    return net_is_ip_literal(text, port_suffix::refused) || ascii_equal_ignoring_case(text, no_local_address);
}

std::optional<std::string> first_text(const LinkOption& option) {
    return option.texts.empty() ? std::nullopt : std::optional{option.texts.front()};
}

family_filter families_of(const LinkOption& ipv6) {
    if (link_opt_is_false(ipv6)) return family_filter::v4_only;
    return ascii_equal_ignoring_case(first_text(ipv6).value_or(""), "only") ? family_filter::v6_only
                                                                            : family_filter::both;
}

}  // namespace

std::optional<TcpOptions> tcp_parse_link_params(std::string_view text, const PortLog& log) {
    auto table = empty_option_table();
    if (!link_opts_parse_logged(text, table, link_protocol::tcpip, log)) return std::nullopt;
    auto& [host, broadcast, timeout, do_broadcast, server_port, my_ip, receive_buffer_size, send_buffer_size,
           local_only, dll, client_port, verify_server_name, ldap, ipv6] = table;

    if (!std::ranges::all_of(my_ip.texts, is_local_address_text)) {
        link_opt_log_bad_value(my_ip, log);
        return std::nullopt;
    }
    const std::optional<broadcast_mode> broadcasts = link_opt_broadcast_mode(do_broadcast, log);
    if (!broadcasts) return std::nullopt;
    if (server_port.ports.empty()) server_port.ports.push_back(default_server_port);

    return TcpOptions{
        .hosts = std::move(host.texts),
        .broadcast_addresses = std::move(broadcast.texts),
        .local_addresses = std::move(my_ip.texts),
        .server_ports = std::move(server_port.ports),
        .client_ports = std::move(client_port.ports),
        .timeout_seconds = timeout.number.value_or(default_link_timeout_seconds),
        .broadcasts = *broadcasts,
        .families = families_of(ipv6),
        .local_only = link_opt_is_true(local_only),
        .verify_server_name = !link_opt_is_false(verify_server_name),
        .receive_buffer_size = receive_buffer_size.number,
        .send_buffer_size = send_buffer_size.number,
        .socket_library = first_text(dll),
        .use_directory = !link_opt_is_false(ldap),
        .directory_settings_file = link_opt_is_true(ldap) || link_opt_is_false(ldap) ? std::nullopt : first_text(ldap),
    };
}

}  // namespace qv
