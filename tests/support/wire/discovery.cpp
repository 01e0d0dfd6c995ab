/*
 * Builds the replies by which a server makes itself known, and reads the name out of a search.
 * Both replies end in the same option block; the listing is wrapped in a discovery packet, the
 * search reply is a bare datagram. Numbers here are big-endian, unlike those in items.
 */
#include "support/wire/discovery.h"

#include "support/wire/packet.h"

namespace qv::test {
namespace {

enum option : uint8_t { name_option = 0, port_option = 1, address_option = 2, database_option = 6 };

std::string big_endian(uint16_t number) {
    // packed() writes the low byte first, so the swap puts the high byte in front: 2638 becomes 0A
    // 4E.
    return packed(__builtin_bswap16(number));
}

std::string option_block(const Announcement& server) {
    constexpr uint16_t header_size = 4;
    constexpr uint16_t version = 3;
    std::string options;
    uint16_t count = 0;
    const auto add = [&](option id, const std::string& value) {
        // The length is a single byte and includes a text's closing zero, so the name "abc"
        // becomes 00 04 61 62 63 00. A value may have at most 255 bytes.
        options += packed(id, static_cast<uint8_t>(value.size())) + value;
        ++count;
    };
    add(name_option, server.name + '\0');
    add(port_option, big_endian(server.port));
    if (!server.address.empty()) add(address_option, server.address + '\0');
    if (!server.database.empty()) add(database_option, server.database + '\0');
    return big_endian(header_size) + big_endian(version) + big_endian(count) + options;
}

}  // namespace

ByteString listing_reply(const Announcement& server) {
    const std::string marker = "CONNECTIONLESS_TDS";
    constexpr uint8_t is_reply = 1;
    const std::string body = static_cast<char>(marker.size()) + marker + big_endian(0) + big_endian(1) +
                             packed(is_reply) + option_block(server);
    return encode_packet({packet_kind::discovery, 0, {body.begin(), body.end()}});
}

ByteString search_reply(const Announcement& server) {
    const std::string reply = "STRMBRESP" + server.name + '\0' + option_block(server);
    return {reply.begin(), reply.end()};
}

std::string searched_name(const ByteString& datagram) {
    const std::string magic = "STRMBROAD";
    const std::string text{datagram.begin(), datagram.end()};
    // c_str() ends the name at its first zero byte, so whatever follows it in the datagram is
    // ignored.
    return text.starts_with(magic) ? text.c_str() + magic.size() : "";
}

}  // namespace qv::test
