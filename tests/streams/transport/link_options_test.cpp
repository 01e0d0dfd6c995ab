#include "streams/transport/link_options.h"

#include <vector>

#include "streams/transport/port_host.h"
#include "streams/transport/tcp/options.h"

namespace qv {
namespace {

using testing::ElementsAre;

struct LinkOptions : testing::Test {
    static std::vector<LinkOption> empty_table() {
        using enum link_option_kind;
        return {
            {"Flag", "F", boolean},    {"Byte", "", u8},         {"Word", "", u16},
            {"Ports", "P", port_list}, {"Number", "N", u32},     {"Nodes", "", ipx_address_list},
            {"Text", "", text},        {"Texts", "", text_list}, {"Whole", "", whole_text},
            {"Size", "", size},
        };
    }

    std::optional<LinkOptionError> parse(std::string_view text) {
        table = empty_table();
        return link_opts_parse(text, table);
    }

    const LinkOption& option(std::string_view name) const {
        return *std::ranges::find(table, name, &LinkOption::long_name);
    }

    std::vector<LinkOption> table;
};

TEST_F(LinkOptions, ReadsNumbers) {
    const std::tuple<const char*, const char*, uint32_t> cases[] = {
        {" f = YES ", "Flag", 1},         {"Flag#off", "Flag", 0},       {"byte=255", "Byte", 255},
        {"Word= 0xFFff ", "Word", 65535}, {"N=", "Number", 0},           {";; ;N=4294967295;", "Number", 4294967295},
        {"Size=64k", "Size", 65536},      {"Size=2M ", "Size", 2097152}, {"Size=3g", "Size", 3221225472},
    };
    for (const auto& [text, name, value] : cases) {
        EXPECT_FALSE(parse(text)) << text;
        EXPECT_EQ(option(name).number, value) << text;
    }
}

TEST_F(LinkOptions, ListsGrowAndTextsLoseOnlyLeadingBlanks) {
    ASSERT_FALSE(parse("Ports=2638 ,5000 - 5002;P=7;Texts=a, b ;Texts=c;Text= x=y#z ;Whole=p,q;Whole= r, s"));
    EXPECT_THAT(option("Ports").ports, ElementsAre(2638, 5000, 5001, 5002, 7));
    EXPECT_THAT(option("Texts").texts, ElementsAre("a", "b ", "c"));
    EXPECT_THAT(option("Text").texts, ElementsAre("x=y#z "));
    EXPECT_THAT(option("Whole").texts, ElementsAre("r, s"));

    ASSERT_FALSE(parse("Ports=0-65535"));
    EXPECT_EQ(option("Ports").ports.size(), 65536);
    EXPECT_EQ(option("Ports").ports.back(), 65535);
}

TEST_F(LinkOptions, ReadsAndWritesIpxAddresses) {
    ASSERT_FALSE(parse("Nodes=0:0:27:10:200:255/0:0:0:1, 1 : 2:3:4:5:0x10 / 9:8:7:6 rest"));
    const std::vector<IpxAddress>& nodes = option("Nodes").ipx_addresses;
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0], (IpxAddress{.network = {0, 0, 0, 1}, .node = {0, 0, 27, 10, 200, 255}}));
    EXPECT_EQ(ipx_addr_format(nodes[1]), "1:2:3:4:5:16/9:8:7:6");
}

TEST_F(LinkOptions, NamesWhatIsWrong) {
    const test::PortHost host;
    const std::tuple<const char*, msg, const char*> cases[] = {
        {"xyz=1", msg::link_option_unknown, "xyz"},
        {"=1", msg::link_option_unknown, ""},
        {" a_name_that_is_long =1", msg::link_option_unknown, " a_name_that_is"},
        {"N=1;  an item without any sign", msg::link_option_without_value, "an item without"},
        {"Number=10;N=20", msg::link_option_repeated, "Number"},
        {"Text=a,b", msg::link_option_repeated, "Text"},
        {"Flag=maybe", msg::link_option_bad_value, "Flag"},
        {"Flag=yes no", msg::link_option_bad_value, "Flag"},
        {"Byte=256", msg::link_option_bad_value, "Byte"},
        {"Word=65536", msg::link_option_bad_value, "Word"},
        {"N=64k", msg::link_option_bad_value, "Number"},
        {"N=-1", msg::link_option_bad_value, "Number"},
        {"N=18446744073709551617", msg::link_option_bad_value, "Number"},
        {"Size=4g", msg::link_option_bad_value, "Size"},
        {"Size=1kb", msg::link_option_bad_value, "Size"},
        {"P=5002-5000", msg::link_option_bad_value, "Ports"},
        {"P=1-65536", msg::link_option_bad_value, "Ports"},
        {"P=1-2 ", msg::link_option_bad_value, "Ports"},
        {"P=1+2", msg::link_option_bad_value, "Ports"},
        {"Nodes=0:0:0:0:0:256/0:0:0:1", msg::link_option_bad_value, "Nodes"},
        {"Nodes=0:0:0:0:0/0:0:0:1", msg::link_option_bad_value, "Nodes"},
        {"Nodes=0:0:0:0:0:1/0:0:0", msg::link_option_bad_value, "Nodes"},
    };
    for (const auto& [text, message, subject] : cases) {
        const std::optional<LinkOptionError> error = parse(text);
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(link_opts_report_error(*error), strm_msg_text(message, subject) + '\n') << text;
    }
}

TEST_F(LinkOptions, OnlyBooleanWordsAreTrueOrFalse) {
    ASSERT_FALSE(parse("Text=Off;Texts=y,no;Whole=yes;N=1"));
    EXPECT_TRUE(link_opt_is_false(option("Text")));
    EXPECT_FALSE(link_opt_is_true(option("Text")));
    EXPECT_TRUE(link_opt_is_true(option("Texts")));
    for (const char* neither : {"Flag", "Whole", "Number"}) {
        EXPECT_FALSE(link_opt_is_true(option(neither)) || link_opt_is_false(option(neither))) << neither;
    }
}

struct TcpLinkParams : testing::Test {
    std::optional<TcpOptions> parse(std::string_view text) { return tcp_parse_link_params(text, host.port_log()); }

    test::PortHost host;
};

TEST_F(TcpLinkParams, HaveDefaults) {
    const TcpOptions options = parse("").value();
    EXPECT_THAT(options.server_ports, ElementsAre(2638));
    EXPECT_EQ(options.timeout_seconds, 5);
    EXPECT_EQ(options.broadcasts, broadcast_mode::all);
    EXPECT_EQ(options.families, family_filter::both);
    EXPECT_TRUE(options.verify_server_name && options.use_directory && !options.local_only);
}

TEST_F(TcpLinkParams, EachShortNameReachesItsField) {
    const TcpOptions options =
        parse(
            "IP=a,b:1;BCAST=c;TO=7;DoBroad=no;Port=1-2;Me=::1,none;RcvBufSz=1k;SndBufSz=2k;LO=y;DLL=x,y;CPort=3;"
            "Verify=n;LDAP=my.ini;v6=ONLY")
            .value();
    EXPECT_THAT(options.hosts, ElementsAre("a", "b:1"));
    EXPECT_THAT(options.broadcast_addresses, ElementsAre("c"));
    EXPECT_EQ(options.timeout_seconds, 7);
    EXPECT_EQ(options.broadcasts, broadcast_mode::direct);
    EXPECT_THAT(options.server_ports, ElementsAre(1, 2));
    EXPECT_THAT(options.local_addresses, ElementsAre("::1", "none"));
    EXPECT_EQ(options.receive_buffer_size, 1024);
    EXPECT_EQ(options.send_buffer_size, 2048);
    EXPECT_TRUE(options.local_only && !options.verify_server_name && options.use_directory);
    EXPECT_EQ(options.socket_library, "x");
    EXPECT_THAT(options.client_ports, ElementsAre(3));
    EXPECT_EQ(options.directory_settings_file, "my.ini");
    EXPECT_EQ(options.families, family_filter::v6_only);

    const TcpOptions off = parse("LDAP=no;ipv6=no;DoBroadcast=none").value();
    EXPECT_FALSE(off.use_directory || off.directory_settings_file);
    EXPECT_EQ(off.families, family_filter::v4_only);
    EXPECT_EQ(off.broadcasts, broadcast_mode::none);
}

TEST_F(TcpLinkParams, RefusalsAreLogged) {
    EXPECT_FALSE(parse("Colour=red"));
    EXPECT_TRUE(host.logged(msg::link_options_unreadable, "TCPIP"));
    EXPECT_TRUE(host.logged(msg::link_option_unknown, "Colour"));

    EXPECT_FALSE(parse("MyIP=192.0.2.1,qvtest"));
    EXPECT_FALSE(parse("MyIP=192.0.2.1:80"));
    EXPECT_EQ(host.count(msg::link_option_bad_value, "MyIP"), 2);

    EXPECT_FALSE(parse("DoBroadcast=maybe"));
    EXPECT_TRUE(host.logged(msg::link_option_bad_value, "DoBroadcast"));
}

}  // namespace
}  // namespace qv
