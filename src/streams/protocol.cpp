/*
 * Translates between link protocols and their names through one table, searched from the top in
 * both directions.
 */
#include "streams/protocol.h"

#include <algorithm>
#include <array>

#include "utils/strings.h"

namespace qv {
namespace {

struct ProtocolName {
    std::string_view name;
    link_protocol protocol;
};

// A protocol's first row has its proper name.
constexpr auto protocol_names = std::to_array<ProtocolName>({
    {"SharedMemory", link_protocol::shared_memory},
    {"ShMem", link_protocol::shared_memory},
    {"TCPIP", link_protocol::tcpip},
    {"TCP", link_protocol::tcpip},
    {"SPX", link_protocol::spx},
    {"ALL", link_protocol::all},
    {"NONE", link_protocol::none},
});

}  // namespace

std::string_view strm_protocol_name(link_protocol protocol) {
    // Both have rows for the lookup by name, so without this test their names would be returned.
    if (protocol == link_protocol::all || protocol == link_protocol::none) return {};
    // The first match wins, so "TCP" read by strm_protocol_id comes back as "TCPIP". `unknown` has
    // no row and gives an empty name.
    const auto* row = std::ranges::find(protocol_names, protocol, &ProtocolName::protocol);
    return row != protocol_names.end() ? row->name : std::string_view{};
}

link_protocol strm_protocol_id(std::string_view name) {
    for (const ProtocolName& row : protocol_names) {
        if (ascii_equal_ignoring_case(row.name, name)) return row.protocol;
    }
    return link_protocol::unknown;
}

}  // namespace qv
