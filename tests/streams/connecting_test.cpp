/*
 * Checks how a client gets from connection parameters to a link, with simulated protocols that
 * write their starts, stops and attempts into one shared list. The fixture lets only TCPIP find a
 * server; a test changes the answers and then reads the order of events from that list. An attempt
 * goes from the list of links over the start of a protocol and the server cache to a stream
 * connection, and the result, the error text and the connection show how far it came. The last
 * tests start links without connecting.
 */
#include "streams/streams_fixture.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using enum link_connect_result;
using testing::ElementsAre;
using testing::IsEmpty;

class Connecting : public StreamsTest {
protected:
    Connecting() {
        shm.connect_answer = spx.connect_answer = transport_result::not_found;
        tcp.address = "10.0.0.1:2638";
    }

    link_connect_result connect(std::optional<std::string_view> comm_links, std::string_view more = "ENG=MyServer") {
        a_conn_parm_set parms;
        EXPECT_EQ(conn_parms_parse(parms, more, parse_sources::text_only), parse_result::ok);
        // Set apart from the text, so that a test can do without the parameter by passing nullopt.
        conn_parm_set(parms, conn_keyword::CommLinks, comm_links);
        // Cleared just before the attempt, so the events and the log show this attempt alone.
        // Protocols that an earlier call started stay started.
        events.clear();
        take_log();
        return client().link_manager().connect(parms, error, nullptr, connection);
    }

    CachedServer cached() { return client().link_manager().server_cache().lookup_server_cache("myserver"); }

    // These are references into the network, so assigning a whole protocol, as in spx = {...},
    // also puts the settings that are not named back to their defaults.
    MemoryProtocol& shm = streams.network.protocols[link_protocol::shared_memory];
    MemoryProtocol& tcp = streams.network.protocols[link_protocol::tcpip];
    MemoryProtocol& spx = streams.network.protocols[link_protocol::spx];
    std::vector<std::string>& events = streams.network.events;
    // Starts with a text, so that a test that expects an empty error also proves that it was
    // cleared.
    std::string error = "stale";
    c_strm_sconn* connection = nullptr;
};

TEST_F(Connecting, WithoutCommLinksUsesSharedMemoryAlone) {
    EXPECT_EQ(connect(std::nullopt), no_server);
    EXPECT_EQ(error, "");
    // The server is looked for in lower case, although the parameter says MyServer.
    EXPECT_THAT(events, ElementsAre("start SharedMemory", "connect SharedMemory myserver"));

    shm.connect_answer = transport_result::ok;
    // Without ENG there is no name to look for, and the connection takes the one that the link
    // reports.
    ASSERT_EQ(connect(std::nullopt, "UID=me"), connected);
    EXPECT_EQ(connection->name(), "found");
}

TEST_F(Connecting, TriesSharedMemoryFirstAndOnceThenTheRestInOrder) {
    // ShMem and SharedMemory are one protocol, and so are tcpip and tcp. Repeats are dropped, and
    // the options of the first mention, Host=h, are the ones used.
    ASSERT_EQ(connect("spx,tcpip(Host=h),ShMem,SharedMemory,tcp"), connected);
    EXPECT_THAT(events, ElementsAre("start SharedMemory", "connect SharedMemory myserver", "start SPX",
                                    "connect SPX myserver", "start TCPIP", "connect TCPIP myserver(Host=h)"));
    EXPECT_EQ(connection->name(), "myserver");
    EXPECT_EQ(StrmGetPeerAddressText(*connection), tcp.address);
}

TEST_F(Connecting, AllNeedsOnlyOneNetworkLinkAndIgnoresTheCachedAddress) {
    spx.not_created = port_failure::unspecified;
    ASSERT_EQ(connect("ALL"), connected);
    // Only the events of this second attempt are seen. Nothing is started again, SPX is missing
    // because it could not be created, and no address follows the name although the first attempt
    // had connected at one.
    ASSERT_EQ(connect("ALL"), connected);
    EXPECT_THAT(events, ElementsAre("connect SharedMemory myserver", "connect TCPIP myserver"));
    tcp.connect_answer = transport_result::not_found;
    EXPECT_EQ(connect("ALL"), no_server);
}

TEST_F(Connecting, RefusesWhatCannotWorkBeforeTrying) {
    struct Case {
        const char* links;
        const char* more;
        link_connect_result result;
        std::string error;
    };
    // One unsuitable link refuses the whole list, even where another could have served, as tcpip
    // could with rsa_tls.
    const std::vector<Case> cases{
        {"tcpip(Host=h", "ENG=s", bad_comm_links, strm_msg_text(msg::parse_unbalanced_bracket, "tcpip(Host=h")},
        {"tcpip,ipx", "ENG=s", bad_comm_links, strm_msg_text(msg::link_name_unknown)},
        {"tcpip", "UID=me", failed, strm_msg_text(msg::link_needs_server_name, "TCPIP")},
        {"tcpip,shmem", "ENG=s;ENC=rsa_tls", failed, strm_msg_text(msg::link_without_rsa_tls, "SharedMemory")},
        {"spx,tcpip", "ENG=s;ENC=ecc_tls", failed, strm_msg_text(msg::link_without_ecc_tls, "SPX")},
        {"NONE", "ENG=s", no_server, ""},
    };
    for (const Case& with : cases) {
        EXPECT_EQ(connect(with.links, with.more), with.result) << with.links;
        EXPECT_EQ(error, with.error);
        // A link may have been started, but none was asked to connect. An empty list passes too.
        EXPECT_THAT(events, testing::Each(testing::StartsWith("start")));
    }
}

TEST_F(Connecting, StopsAtALinkThatFails) {
    spx.start_answer = transport_result::refused;
    EXPECT_EQ(connect("spx,tcpip"), failed);
    EXPECT_EQ(error, strm_msg_text(msg::link_refused_to_start));
    // A link that refuses is stopped again, and TCPIP is not tried although it would have
    // connected.
    EXPECT_THAT(events, ElementsAre("start SPX", "stop SPX"));

    spx = {.connect_answer = transport_result::failed};
    EXPECT_EQ(connect("spx,tcpip"), failed);
    EXPECT_EQ(error, strm_msg_text(msg::link_attempt_failed, "SPX"));

    // By itself not_found lets the search go on to the next link. Together with a text it counts
    // as a failure, and the text is passed on unchanged.
    spx = {.connect_answer = transport_result::not_found, .error = "its own words"};
    EXPECT_EQ(connect("spx,tcpip"), failed);
    EXPECT_EQ(error, spx.error);
    // A link is started when its turn comes, so TCPIP was not even started by these three
    // attempts.
    EXPECT_FALSE(StrmHasLink(client(), link_protocol::tcpip));
}

TEST_F(Connecting, DeletesTheTransportWhenNoStreamConnectionComesOfIt) {
    // The transport itself connects, and the failure comes only when a stream connection is to be
    // attached to it.
    attach_succeeds = false;
    EXPECT_EQ(connect("tcpip"), failed);
    attach_succeeds = true;
    EXPECT_EQ(connection, nullptr);
    EXPECT_TRUE(streams.network.links.back().destroyed);
}

TEST_F(Connecting, ReportsEachAllocationThatFails) {
    a_conn_parm_set parms;
    // Parsed before any allocation is made to fail, so that only those of the attempt are counted.
    ASSERT_EQ(conn_parms_parse(parms, "ENG=s;IgnoreCache=yes;CommLinks=tcpip", parse_sources::text_only),
              parse_result::ok);
    // The position of an entry is the number of allocations that pass first: none, one, then two.
    // By the third failure the transport exists already and has to be destroyed again.
    const std::vector<std::pair<link_connect_result, std::string>> outcomes{
        {out_of_memory, strm_msg_text(msg::no_memory_for_server_name)},
        {bad_comm_links, strm_msg_text(msg::parse_out_of_memory)},
        {failed, ""},
    };
    for (int64_t passing = 0; const auto& [result, text] : outcomes) {
        const FailingAllocation failing{qv_checked_state, passing++};
        EXPECT_EQ(client().link_manager().connect(parms, error, nullptr, connection), result);
        EXPECT_EQ(error, text);
    }
    EXPECT_TRUE(streams.network.links.back().destroyed);
}

TEST_F(Connecting, TheCacheFollowsTheServer) {
    ASSERT_EQ(connect("tcpip"), connected);
    EXPECT_THAT(read_file("twsrv.ini"),
                testing::AllOf(testing::HasSubstr("[myserver]"), testing::HasSubstr("Link=TCPIP"),
                               testing::HasSubstr("Address=10.0.0.1:2638")));
    // The same request again, but now the cache supplies the address, and the log names the file
    // that it came from.
    ASSERT_EQ(connect("tcpip"), connected);
    EXPECT_THAT(events, ElementsAre("connect TCPIP myserver 10.0.0.1:2638"));
    EXPECT_THAT(take_log(), ElementsAre(line(msg::trying_link_at_address, "TCPIP", tcp.address, "twsrv.ini"),
                                        line(msg::connected_at_address, "TCPIP", tcp.address)));

    tcp.address = "10.0.0.2:2638";
    // The server has moved, yet the old address stays in the cache, as IgnoreCache neither uses
    // the entry nor replaces it. The next attempt goes through the cache and stores the new
    // address.
    ASSERT_EQ(connect("tcpip", "ENG=MyServer;IgnoreCache=yes"), connected);
    EXPECT_THAT(events, ElementsAre("connect TCPIP myserver"));
    EXPECT_EQ(cached().address, "10.0.0.1:2638");
    ASSERT_EQ(connect("tcpip"), connected);
    EXPECT_EQ(cached().address, tcp.address);

    tcp.connect_answer = transport_result::not_found;
    // The two mentions do not make two rounds. The first event is the try at the cached address
    // and the second is the ordinary search that follows it. When both find nothing, the entry is
    // removed.
    EXPECT_EQ(connect("tcpip,tcpip"), no_server);
    EXPECT_THAT(events, ElementsAre("connect TCPIP myserver 10.0.0.2:2638", "connect TCPIP myserver"));
    EXPECT_EQ(cached().protocol, link_protocol::unknown);
}

TEST_F(Connecting, TryingAnotherProtocolRemovesTheCachedEntry) {
    for (const char* links : {"shmem,tcpip", "NONE"}) {
        // The entry says tcp, which is understood in the cache just as it is in a list of links.
        write_file("twsrv.ini", "[myserver]\r\nLink=tcp\r\nAddress=" + tcp.address + "\r\n");
        ASSERT_EQ(cached().protocol, link_protocol::tcpip);
        // The result does not matter, only that the entry is gone. NONE removes it as well, though
        // it names no link to try.
        static_cast<void>(connect(links));
        EXPECT_EQ(cached().protocol, link_protocol::unknown) << links;
    }
}

TEST_F(Connecting, AnOverlongCachedAddressIsCut) {
    write_file("twsrv.ini", "[myserver]\r\nLink=TCPIP\r\nAddress=" + std::string(100, 'a') + "\r\n");
    // An address keeps its first 64 characters, and the entry is still found.
    EXPECT_EQ(cached().address, std::string(64, 'a'));
}

using StartingLinks = Connecting;

TEST_F(StartingLinks, StartsEachProtocolOnce) {
    // The count is of links that this call started. NONE wins over the spx beside it.
    EXPECT_EQ(StrmStartLinks("NONE,spx", client(), nullptr).count, 0);
    EXPECT_EQ(StrmStartLinks("TCPIP,ShMem", client(), nullptr).count, 2);
    // Both run already, whatever the spelling, so the call succeeds with nothing to do.
    const StartedLinks again = StrmStartLinks("tcp,SHAREDMEMORY", client(), nullptr);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.count, 0);

    // TCPIP and SharedMemory are running, so only SPX is left to start. TDS mode leaves it out,
    // and it starts once the option is gone.
    StrmSetLinkOptions(client(), {.tds_mode = true});
    EXPECT_EQ(StrmStartLinks("all", client(), nullptr).count, 0);
    StrmSetLinkOptions(client(), {});
    EXPECT_EQ(StrmStartLinks("all", client(), nullptr).count, 1);
    // The order is that of the list. SharedMemory is not moved to the front as it is when
    // connecting.
    EXPECT_THAT(events, ElementsAre("start TCPIP", "start SharedMemory", "start SPX"));
}

TEST_F(StartingLinks, SaysWhyALinkDidNotStart) {
    const auto error_of = [this](const char* links) { return StrmStartLinks(links, client(), nullptr).error; };
    // The names are checked before anything starts, so the unknown one keeps tcpip from starting
    // too.
    EXPECT_EQ(error_of("tcpip,ipx"), strm_msg_text(msg::link_start_failed));
    EXPECT_THAT(events, IsEmpty());

    spx = {.start_answer = transport_result::failed};
    EXPECT_EQ(error_of("spx,tcpip"), strm_msg_text(msg::link_start_failed));
    // SPX still fails to start, but what is reported is the bad parameter of TCPIP, with the name
    // of the link.
    tcp = {.not_created = port_failure::bad_link_params};
    EXPECT_EQ(error_of("all"), strm_msg_text(msg::link_params_invalid, "TCPIP"));
    tcp = {};
    spx = {.not_created = port_failure::refused};
    // A refusal is reported even under all, where other links can run.
    EXPECT_EQ(error_of("all"), strm_msg_text(msg::link_refused_to_start));

    // With no ports in the setup, there is nothing that a link could be made from.
    const MemoryStreams without_ports{[](StrmClientSetup& setup) { setup.ports = {}; }};
    EXPECT_EQ(StrmStartLinks("spx", *without_ports.client, nullptr).error, strm_msg_text(msg::link_unavailable));
}

}  // namespace
}  // namespace qv::test
