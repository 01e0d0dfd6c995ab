#include "streams/transport/net/address.h"

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/ip_literal.h"
#include "streams/transport/net/started_network.h"

namespace qv {
namespace {

TEST(IpLiteral, IsToldFromOtherText) {
    enum class is { nothing, v4, v4_with_port, v6, v6_with_port };
    const std::pair<is, std::vector<const char*>> cases[] = {
        {is::v4, {"1.2.3.4", "255.255.255.255"}},
        {is::v4_with_port, {"1.2.3.4:80", "1.2.3.4:65535"}},
        {is::v6, {"::", "::1", "fe80::1%4", "(::1)", "1:2:3:4:5:6:7:8", "::ffff:1.2.3.4", "1:2:3:4:5:6:1.2.3.4"}},
        {is::v6_with_port, {"(::1):2638", "(fe80::1%4):1"}},
        {is::nothing, {"", "host", "host:80", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4294967297", "1.2.3.4:65536"}},
        {is::nothing, {"1.2.3.4:1:2", "a::b::c", ":::", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "12345::", "::g"}},
        {is::nothing, {"::1%eth0", "(::1", "::1)", "(::1)80", "(::1):65536", "(::1):000001", "::1.2.3", "1:1.2.3.4"}},
    };
    for (const auto& [kind, texts] : cases) {
        for (const char* text : texts) {
            EXPECT_EQ(net_is_ipv4_literal(text, port_suffix::refused), kind == is::v4) << text;
            EXPECT_EQ(net_is_ipv6_literal(text, port_suffix::refused), kind == is::v6) << text;
            EXPECT_EQ(net_is_ip_literal(text, port_suffix::allowed), kind != is::nothing) << text;
        }
    }
}

TEST(IpLiteral, AnOverlongHostIsCutAndLosesItsPort) {
    const HostAndPort parts = net_split_host_and_port(std::string(300, 'h') + ":80").value();
    EXPECT_EQ(parts.host, std::string(255, 'h'));
    EXPECT_EQ(parts.port, 0);
}

struct Address : test::StartedNetwork {
    static std::string resolved(std::string_view text, family_filter families = family_filter::both) {
        return to_text(net_resolve(text, families), address_form::with_port);
    }
};

TEST_F(Address, ResolvesEveryForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3.4:2638", "1.2.3.4:2638"},
        {"qvtest", "192.0.2.1:0"},
        {"qvtest:80x", "192.0.2.1:80"},
        {"ip6-localhost:1", "(::1):1"},
        {"fe80::1", "(fe80::1):0"},
        {"(fe80::1%1):2638", "(fe80::1%1):2638"},
        {"255.255.255.255:5", "255.255.255.255:5"},
        {"qvtest:", ""},
        {"qvtest:70000", ""},
        {"(::1):", ""},
        {"nowhere", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(resolved(text), expected) << text;

    EXPECT_EQ(resolved("::1", family_filter::v4_only), "");
    EXPECT_EQ(resolved("1.2.3.4", family_filter::v6_only), "");
    EXPECT_EQ(net_resolve_with_port("qvtest:1", 2).get_port(), 2);
}

TEST_F(Address, AnOldLibraryKnowsIpv4Only) {
    restart_with_version_1();
    EXPECT_EQ(resolved("1.2.3.4:5"), "1.2.3.4:5");
    EXPECT_EQ(resolved("qvtest:5"), "192.0.2.1:5");
    for (const char* text : {"::1", "nowhere", "1..3.4"}) EXPECT_EQ(resolved(text), "") << text;
    EXPECT_EQ(to_text(net_loopback_addr(ip_family::v6)), "127.0.0.1");
    EXPECT_EQ(to_text(c_net_addr::any(ip_family::v6)), "");
}

TEST_F(Address, IsWrittenInTheFormAskedFor) {
    const c_net_addr scoped = net_resolve("(fe80::1%1):9");
    EXPECT_EQ(to_text(scoped), "fe80::1%1");
    EXPECT_EQ(to_text(scoped, {address_form::with_port, address_form::without_scope}), "(fe80::1):9");

    const Flags named{address_form::with_port, address_form::name_lookup};
    EXPECT_EQ(to_text(net_resolve("192.0.2.1:9"), named), "qvtest:9");
    EXPECT_EQ(to_text(net_resolve("192.0.2.2:9"), named), "192.0.2.2:9");
    EXPECT_EQ(to_text(net_resolve("(::1):9"), named), "(::1):9");
    EXPECT_EQ(net_host_numeric_text("qvtest:9"), "192.0.2.1");
}

// The old way of writing an address knows IPv4 only.
TEST_F(Address, IsWrittenWithoutTheResolverOnlyForIpv4) {
    const c_net_addr ipv4 = net_resolve("192.0.2.1:9");
    const c_net_addr ipv6 = net_resolve("(2001:db8::1):9");
    winsock_table.getnameinfo = [](auto...) { return EAI_FAIL; };
    EXPECT_EQ(to_text(ipv4, address_form::with_port), "192.0.2.1:9");
    EXPECT_EQ(to_text(ipv6), "");
    EXPECT_EQ(to_text(ipv6, address_form::with_port), "");
}

TEST_F(Address, EqualityIgnoresPortsAndSeesThroughEmbedding) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"1.2.3.4:1", "1.2.3.4:2", true}, {"::ffff:1.2.3.4", "1.2.3.4", true}, {"::1.2.3.4", "1.2.3.4", true},
        {"fe80::1%1", "fe80::1%1", true}, {"fe80::1%1", "fe80::1%2", false},   {"1.2.3.4", "1.2.3.5", false},
        {"1::1.2.3.4", "1.2.3.4", false}, {"nowhere", "nowhere", false},       {"::2", "::3", false},
    };
    for (const auto& [left, right, equal] : cases) {
        EXPECT_EQ(net_resolve(left).equals(net_resolve(right)), equal) << left << ' ' << right;
        EXPECT_EQ(net_resolve(right).equals(net_resolve(left)), equal) << right << ' ' << left;
    }
}

TEST_F(Address, KnowsItsPrefixOrClass) {
    using enum ipv6_address_kind;
    const std::pair<ipv6_address_kind, std::vector<const char*>> kinds[] = {
        {not_ipv6, {"1.2.3.4"}},
        {ipv4_compatible, {"::", "::1"}},
        {ipv4_mapped, {"::ffff:1.2.3.4"}},
        {reserved, {"ff::", "200::", "5ff::"}},
        {unassigned, {"100::", "600::", "1fff::", "4000::", "fc00::", "fe7f::"}},
        {global_unicast, {"2000::", "3fff::"}},
        {link_local, {"fe80::", "febf::"}},
        {site_local, {"fec0::"}},
        {multicast, {"ff02::1"}},
    };
    for (const auto& [kind, texts] : kinds) {
        for (const char* text : texts) EXPECT_EQ(net_resolve(text).ipv6_kind(), kind) << text;
    }

    const std::array<const char*, 4> classes[] = {
        {"127.0.0.2", "A", "255.0.0.0", "127.255.255.255"},     {"128.16.0.1", "B", "255.255.0.0", "128.16.255.255"},
        {"223.168.1.5", "C", "255.255.255.0", "223.168.1.255"}, {"224.0.0.1", "", "255.255.255.255", "224.0.0.1"},
        {"0.0.0.0", "A", "255.0.0.0", "255.255.255.255"},       {"fe80::1%1", "", "255.255.255.255", "ff02::1%1"},
    };
    for (const auto& [text, letter, netmask, broadcast] : classes) {
        const c_net_addr address = net_resolve(text);
        EXPECT_EQ(net_addr_class_letter(address), letter) << text;
        EXPECT_EQ(to_text(net_default_netmask(address)), netmask) << text;
        EXPECT_EQ(to_text(net_default_broadcast(address)), broadcast) << text;
    }
}

}  // namespace
}  // namespace qv
