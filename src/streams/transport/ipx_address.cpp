#include "streams/transport/ipx_address.h"

#include <span>

#include "streams/transport/option_scan.h"
#include "utils/number_text.h"

namespace qv {
namespace {

bool take_byte_group(std::string_view& text, std::span<uint8_t> group) {
    for (uint8_t& byte : group) {
        if (&byte != group.data() && !take_char(text, ':')) return false;
        const std::optional<uint32_t> number = take_number(text, UINT8_MAX);
        if (!number) return false;
        byte = static_cast<uint8_t>(*number);
    }
    return true;
}

std::string byte_group_text(std::span<const uint8_t> group) {
    std::string text;
    for (const uint8_t byte : group) {
        if (!text.empty()) text += ':';
        text += uint32_to_text(byte).view();
    }
    return text;
}

}  // namespace

std::optional<IpxAddress> ipx_addr_parse(std::string_view& text) {
    IpxAddress address;
    const bool parsed =
        take_byte_group(text, address.node) && take_char(text, '/') && take_byte_group(text, address.network);
    return parsed ? std::optional{address} : std::nullopt;
}

std::string ipx_addr_format(const IpxAddress& address) {
    return byte_group_text(address.node) + '/' + byte_group_text(address.network);
}

}  // namespace qv
