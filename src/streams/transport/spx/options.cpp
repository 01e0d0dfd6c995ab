#include "streams/transport/spx/options.h"

#include <array>
#include <utility>

namespace qv {

std::optional<SpxOptions> spx_parse_link_params(std::string_view text, const PortLog& log) {
    auto table = std::to_array<LinkOption>({
        {"SearchBindery", "Binsearch", link_option_kind::boolean},
        {"Host", "Host", link_option_kind::ipx_address_list},
        {"Timeout", "TO", link_option_kind::u32},
        {"DoBroadcast", "DoBroad", link_option_kind::text},
        {"DLL", "DLL", link_option_kind::text_list},
    });
    if (!link_opts_parse_logged(text, table, link_protocol::spx, log)) return std::nullopt;
    auto& [search_bindery, host, timeout, do_broadcast, dll] = table;

    const std::optional<broadcast_mode> broadcasts = link_opt_broadcast_mode(do_broadcast, log);
    if (!broadcasts) return std::nullopt;
    if (dll.texts.empty()) dll.texts.emplace_back("wsock32.dll");

    return SpxOptions{
        .search_bindery = !link_opt_is_false(search_bindery),
        .hosts = std::move(host.ipx_addresses),
        .given_timeout = timeout.number,
        .broadcasts = *broadcasts,
        .socket_libraries = std::move(dll.texts),
    };
}

}  // namespace qv
