// The requests by which clients look for servers, and the servers' replies. All numbers are big-endian.
//
//   STRM form   magic, name and zero byte, option block            finds one server by name, over UDP
//   SPX form    magic, name and zero byte                          the same over IPX
//   TDS form    transport header, marker, TDS value, direction,    lists all servers, or asks the one at the other end
//               option block                                       of a connection for its name
//
//   option block   length of its header's rest (2), version (2), count (2), then for each: id (1), length (1), value
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/bytes.h"
#include "utils/flags.h"

namespace qv {

// No reply is longer.
inline constexpr size_t max_discovery_datagram_size = 650;

// As much of a server's name as a probe compares.
[[nodiscard]] constexpr std::string_view significant_name(std::string_view name) {
    constexpr size_t compared_length = 250;
    return name.substr(0, compared_length);
}

enum class discovery_kind : uint8_t {
    unknown,  // parsing detects the form
    request,
    reply,
    tds_request,
    tds_reply,
};

// Tells the two forms of `request` and `reply` apart.
enum class discovery_form : uint8_t { strm, spx };

// Each is 1 shifted by its id. What the numbered ones mean is the servers' business.
enum class discovery_option : uint8_t {
    name = 0x01,
    port = 0x02,
    address_text = 0x04,
    value_3 = 0x08,
    value_4 = 0x10,
    value_5 = 0x20,
    databases = 0x40,
    value_7 = 0x80,
};

// Whether the bytes of a TDS form begin with their transport header, or the caller has read that already.
enum class transport_header : uint8_t { included, stripped };

struct c_strm_bcast_pkt {
    explicit c_strm_bcast_pkt(discovery_kind packet_kind, std::optional<std::string_view> server_name = std::nullopt,
                              discovery_form packet_form = discovery_form::strm);

    // A TDS request as this library sends it.
    [[nodiscard]] static c_strm_bcast_pkt tds_request(std::optional<std::string_view> server_name = std::nullopt);

    // Reads a datagram of the form that the kind selects; a TDS form's direction byte then decides the kind. Fields
    // that the datagram lacks keep their values, so each datagram needs a new object.
    [[nodiscard]] bool parse(Bytes datagram, transport_header header = transport_header::included);

    // A text that is too long for an option's length byte is cut.
    [[nodiscard]] std::vector<uint8_t> write() const;

    [[nodiscard]] bool is_reply() const { return kind == discovery_kind::reply || kind == discovery_kind::tds_reply; }

    // In a request, the option without a value asks for the names.
    void set_databases(std::optional<std::string_view> names);

    discovery_kind kind;
    discovery_form form;
    uint16_t version;  // of the option block; 0 when there is none
    uint32_t tds_value = 0;
    Flags<discovery_option> present;

    std::optional<std::string> name;
    std::string address_text;  // where to connect; empty for the sender's own address
    std::optional<std::string> databases;
    uint16_t port = 0;
    uint8_t value_3 = 1;
    uint64_t value_4 = 0;
    uint16_t value_5 = 0;
    uint16_t value_7 = 1000;
};

}  // namespace qv
