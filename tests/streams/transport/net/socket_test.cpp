#include "streams/transport/net/socket.h"

#include <array>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/started_network.h"

namespace qv {
namespace {

using Socket = test::StartedNetwork;

TEST_F(Socket, ListensAcceptsAndShutsDownOneDirection) {
    for (const auto& [host, letter] : {std::pair{"192.0.2.1", "C"}, {"::1", ""}}) {
        const c_net_addr address = net_resolve(host);
        c_net_socket listener;
        c_net_socket client;
        ASSERT_TRUE(listener.open(socket_kind::tcp, address.family()) && listener.bind_addr(address) &&
                    listener.listen(1));
        ASSERT_TRUE(client.open(socket_kind::overlapped_tcp, address.family()));
        EXPECT_FALSE(client.connect_addr({}));
        ASSERT_TRUE(client.connect_addr(listener.local_addr()));
        EXPECT_EQ(client.peer_addr().get_port(), listener.local_addr().get_port());
        EXPECT_EQ(listener.address_class(), letter);

        c_net_addr peer;
        const c_net_socket server = listener.accept_addr(peer);
        EXPECT_EQ(to_text(peer, address_form::with_port), to_text(client.local_addr(), address_form::with_port));

        std::array<uint8_t, 8> room{};
        EXPECT_TRUE(client.shutdown(shutdown_direction::send));
        EXPECT_EQ(server.recv(room), 0);
        EXPECT_EQ(server.send_all(bytes_of("back")), 4);
        EXPECT_EQ(client.recv(room), 4);
    }
}

TEST_F(Socket, SendsEverythingAcrossPartialAndRefusedSends) {
    static std::string taken;
    static int calls = 0;
    winsock_table.send = [](SOCKET, const char* data, int, int) {
        if (*data == '!') return test::fail_with(WSAECONNRESET);
        if (++calls % 2 == 0) return test::fail_with(WSAEWOULDBLOCK);
        taken += *data;
        return 1;
    };
    c_net_socket socket;
    ASSERT_TRUE(socket.open(socket_kind::tcp));
    int waits = 0;
    EXPECT_EQ(socket.send_all(bytes_of("abc"), [&] { ++waits; }), 3);
    EXPECT_EQ(taken, "abc");
    EXPECT_EQ(waits, 4);

    EXPECT_EQ(socket.send_all(bytes_of("d!")), std::nullopt);
    EXPECT_EQ(socket.last_error(), WSAECONNRESET);
}

TEST_F(Socket, HearsAGroupThatItJoined) {
    c_net_socket member;
    c_net_socket sender;
    ASSERT_TRUE(member.open(socket_kind::udp) && member.bind_addr(c_net_addr::any(ip_family::v4)));
    const c_net_addr group = net_resolve_with_port("239.1.2.3", member.local_addr().get_port());
    ASSERT_TRUE(member.join_group(group, net_resolve("192.0.2.1")));
    ASSERT_TRUE(sender.open(socket_kind::udp) && sender.sendto_addr(bytes_of("all"), group));
    EXPECT_EQ(member.wait_readable(30).readable, &member);

    ASSERT_TRUE(member.open(socket_kind::udp, ip_family::v6));
    EXPECT_TRUE(member.join_group(net_resolve("ff02::99"), net_resolve("fe80::1%1")));
    EXPECT_FALSE(member.join_group(net_resolve("ff02::99%1"), net_resolve("fe80::1%2"))) << "the same membership";
    EXPECT_EQ(member.get_option(IPPROTO_IPV6, IPV6_MULTICAST_LOOP), 0);
}

}  // namespace
}  // namespace qv
