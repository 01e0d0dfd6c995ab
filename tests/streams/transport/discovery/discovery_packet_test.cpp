#include "streams/transport/discovery/discovery_packet.h"

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/wire/discovery.h"

namespace qv {
namespace {

using test::ByteString;
using test::hex;

ByteString operator+(ByteString bytes, const ByteString& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

ByteString text(std::string_view characters) {
    return {characters.begin(), characters.end()};
}

// A STRM reply of the server "s" with this option block.
ByteString reply_with(std::string_view block) {
    return text("STRMBRESPs") + hex("00") + hex(block);
}

std::optional<c_strm_bcast_pkt> parsed(discovery_kind kind, const ByteString& bytes) {
    c_strm_bcast_pkt packet{kind};
    return packet.parse(bytes) ? std::optional{packet} : std::nullopt;
}

TEST(DiscoveryPacket, RequestsHaveTheirExactBytes) {
    const ByteString numbers = hex("01 02 0000  03 01 01  04 08 0000000000000000");
    const ByteString last = hex("07 02 03E8");
    EXPECT_EQ((c_strm_bcast_pkt{discovery_kind::request, "srv1"}.write()),
              text("STRMBROADsrv1") + hex("00  0004 0001 0005  00 05") + text("srv1") + hex("00") + numbers + last);
    EXPECT_EQ((c_strm_bcast_pkt{discovery_kind::request, "srv1", discovery_form::spx}.write()),
              text("_TW60SPXBROAD_srv1") + hex("00"));

    c_strm_bcast_pkt listing = c_strm_bcast_pkt::tds_request();
    const ByteString marker = hex("00000000 12") + text("CONNECTIONLESS_TDS") + hex("00000001 00");
    EXPECT_EQ(listing.write(), hex("1B 00 003D") + marker + hex("0004 0003 0005  00 00") + numbers + last);
    listing.set_databases(std::nullopt);
    EXPECT_EQ(listing.write(),
              hex("1B 00 003F") + marker + hex("0004 0003 0006  00 00") + numbers + hex("06 00") + last);
}

TEST(DiscoveryPacket, ReadsAServersRepliesAndRefusesEveryShorterOne) {
    const test::Announcement server{.name = "srv", .port = 49152, .database = "demo", .address = "192.0.2.9"};
    const std::tuple<discovery_kind, ByteString, size_t> forms[] = {
        {discovery_kind::reply, test::search_reply(server), sizeof "STRMBRESPsrv"},
        {discovery_kind::tds_reply, test::listing_reply(server), 0},
    };
    for (const auto& [kind, bytes, bare_header_size] : forms) {
        for (const discovery_kind expected : {kind, discovery_kind::unknown}) {
            const c_strm_bcast_pkt reply = parsed(expected, bytes).value();
            EXPECT_EQ(reply.kind, kind);
            EXPECT_EQ(reply.name, "srv");
            EXPECT_EQ(reply.port, 49152);
            EXPECT_EQ(reply.databases, "demo");
            EXPECT_EQ(reply.address_text, "192.0.2.9");
        }
        for (size_t size = 0; size < bytes.size(); ++size) {
            const bool complete = size != 0 && size == bare_header_size;
            EXPECT_EQ(parsed(kind, {bytes.begin(), bytes.begin() + size}).has_value(), complete) << size;
        }
    }
}

TEST(DiscoveryPacket, ChecksTheTdsHeader) {
    const ByteString good = test::listing_reply({.name = "srv"});
    for (const size_t place : {3 /* length */, 8 /* marker length */, 9 /* marker */, 31 /* direction */}) {
        ByteString bad = good;
        ++bad[place];
        EXPECT_FALSE(parsed(discovery_kind::tds_reply, bad)) << place;
    }
    c_strm_bcast_pkt body{discovery_kind::tds_reply};
    EXPECT_TRUE(body.parse(Bytes{good}.subspan(8), transport_header::stripped));
    EXPECT_FALSE(parsed(discovery_kind::tds_reply, c_strm_bcast_pkt::tds_request().write()).value().is_reply());
}

TEST(DiscoveryPacket, FollowsTheOptionBlocksVersion) {
    struct Case {
        const char* what;
        const char* block;
        std::optional<uint16_t> port;  // nothing for a refused datagram
        std::optional<std::string> name = "s";
    };
    const Case cases[] = {
        {"no block", "", 0},
        {"version 0 has no port", "0004 0000 0001  01 02 0007", 0},
        {"version 1 has two options", "0004 0001 0003  01 02 0007  03 01 01  01 02 0008", 7},
        {"version 3 ends with its options", "0004 0003 0001  01 02 0007  FF", std::nullopt},
        {"version 4 may go on", "0004 0004 0001  01 02 0007  FF", 7},
        {"a longer header and unknown options", "0006 0003 0002 AAAA  09 01 00  01 02 0007", 7},
        {"a header beyond the end", "0005 0003 0000", std::nullopt},
        {"a short number", "0004 0003 0002  01 02 0007  01 01 09", 7},
        {"an empty port", "0004 0003 0002  01 02 0007  01 00", 0},
        {"an empty name", "0004 0003 0001  00 00", 0, std::nullopt},
        {"a name without its end", "0004 0003 0002  00 02 6162  01 02 0007", 7, "ab"},
    };
    for (const Case& expected : cases) {
        const std::optional<c_strm_bcast_pkt> reply = parsed(discovery_kind::reply, reply_with(expected.block));
        ASSERT_EQ(reply.has_value(), expected.port.has_value()) << expected.what;
        if (!reply) continue;
        EXPECT_EQ(reply->port, expected.port) << expected.what;
        EXPECT_EQ(reply->name, expected.name) << expected.what;
    }
}

TEST(DiscoveryPacket, WrittenRepliesReadBack) {
    c_strm_bcast_pkt reply{discovery_kind::tds_reply, std::string(300, 'n')};
    reply.port = 7;
    reply.value_4 = 0x0102030405060708;
    const c_strm_bcast_pkt read = parsed(discovery_kind::unknown, reply.write()).value();
    EXPECT_EQ(read.name, std::string(254, 'n'));
    EXPECT_EQ(read.port, 7);
    EXPECT_EQ(read.value_4, reply.value_4);

    const c_strm_bcast_pkt spx = parsed(discovery_kind::unknown, text("_TW60SPXBRESP_srv") + hex("00 FF")).value();
    EXPECT_TRUE(spx.kind == discovery_kind::reply && spx.form == discovery_form::spx && spx.name == "srv");
}

}  // namespace
}  // namespace qv
