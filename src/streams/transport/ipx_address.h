// IPX addresses and their text: six node bytes, a slash and four network bytes, as in 0:0:27:10:200:255/0:0:0:1.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct IpxAddress {
    bool operator==(const IpxAddress&) const = default;

    std::array<uint8_t, 4> network{};
    std::array<uint8_t, 6> node{};
};

// Reads an address from the front of `text`, which it leaves at whatever follows.
[[nodiscard]] std::optional<IpxAddress> ipx_addr_parse(std::string_view& text);

[[nodiscard]] std::string ipx_addr_format(const IpxAddress& address);

}  // namespace qv
