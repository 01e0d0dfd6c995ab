// The servers that one search has found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/protocol.h"
#include "streams/transport/net/address.h"
#include "utils/list.h"

namespace qv {

// The values are the callers' options word.
enum class find_servers_flag : uint32_t {
    numeric_addresses = 0x1,
    database_names = 0x2,
    addresses_with_port = 0x4,
};

// One server at one address.
struct ServerSighting {
    link_protocol protocol = link_protocol::tcpip;
    uint16_t port = 0;
    std::optional<std::string> name = {};
    std::optional<std::string> address_text = {};
    std::optional<c_net_addr> address = {};
};

struct c_srv_entry : ListNode, ServerSighting {
    explicit c_srv_entry(ServerSighting server) : ServerSighting{std::move(server)} {}

    // Unless it is there already, in whatever letter case.
    void add_database(std::string_view database);

    // In the order first reported.
    std::vector<std::string> databases;
};

// Ordered by the bytes of the names, equal names by arrival, and entries without a name last.
class c_srv_list {
public:
    // Merges into the entry that `find` gives, if any. False when there is no memory for a new entry.
    bool add(ServerSighting server, std::optional<std::string_view> database = std::nullopt);

    // The first entry with the same protocol, port and name, and with the address and the address text where `wanted`
    // has them; null when there is none.
    [[nodiscard]] c_srv_entry* find(const ServerSighting& wanted) const;

    // The list's own position, which adding or removing an entry moves back to the first. Null at the end.
    c_srv_entry* first();
    c_srv_entry* next();

    // False at the end.
    bool remove_current();

    // For a walk that changes no membership.
    [[nodiscard]] const NodeList<c_srv_entry>& entries() const { return entries_; }

private:
    OwningNodeList<c_srv_entry> entries_;
    c_srv_entry* current_ = nullptr;
};

}  // namespace qv
