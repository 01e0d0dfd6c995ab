// How the links of these tests end behind a reply, how a scripted peer ends them, how the library learns of the bytes
// on them, and what the request after the end then gets; and the parameters and names of the tests that try each end
// with each way of reading.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/environment.h"
#include "support/leaks.h"
#include "support/scripted_peer.h"

namespace qv::test {

// What the library gives the request after a lost link, and after one that ended as a communication error.
inline constexpr const char* loss_outcome = "-308 40W07";
inline constexpr const char* communication_error_outcome = "-85 08W12";

enum class link_end : uint8_t { close, reset };

// How the TCP/IP connection learns that bytes have arrived.
enum class reading : uint8_t { overlapped, window_messages };

// The version of the socket library that the connection log names for each way.
inline const char* socket_version(reading way) {
    return way == reading::overlapped ? "2.2" : "1.1";
}

// A test of one reply, behind which the link ends in one way and is read in one way. `Reply` has a `name`.
template <class Reply>
class LinkEndTest : public testing::TestWithParam<std::tuple<Reply, link_end, reading>> {
protected:
    using Base = testing::TestWithParam<std::tuple<Reply, link_end, reading>>;

    [[nodiscard]] static const Reply& reply_case() { return std::get<0>(Base::GetParam()); }
    [[nodiscard]] static link_end end() { return std::get<1>(Base::GetParam()); }
    [[nodiscard]] static reading way() { return std::get<2>(Base::GetParam()); }
};

// Each of the replies with each end and each way of reading.
template <class Reply, size_t count>
auto with_every_end_and_way(const Reply (&replies)[count]) {
    return testing::Combine(testing::ValuesIn(replies), testing::Values(link_end::close, link_end::reset),
                            testing::Values(reading::overlapped, reading::window_messages));
}

// The test's name: the reply's, the end's and the way's.
inline constexpr auto reply_end_and_way_name = [](const auto& info) {
    const auto& [reply, end, way] = info.param;
    return std::string{reply.name} + (end == link_end::close ? "Closed" : "Reset") +
           (way == reading::overlapped ? "Overlapped" : "WindowMessages");
};

// Keeps the packets that a channel sends.
class Recorder : public Link {
public:
    bool send(const ByteString& packet) override {
        packets.push_back(packet);
        return true;
    }
    std::optional<ByteString> receive() override { return std::nullopt; }
    void close() override {}

    std::vector<ByteString> packets;
};

// The packets in which a conversation with these terms sends the items, as long as it does not compress: its channel
// then keeps nothing from one message to the next. Without `last` the message goes on beyond them.
inline std::vector<ByteString> packets_of(const Terms& terms, const Items& items, bool last = true) {
    auto link = std::make_unique<Recorder>();
    Recorder& recorder = *link;
    Channel channel{std::move(link)};
    channel.agree(terms);
    recorder.packets.clear();
    channel.send(items, last);
    return std::move(recorder.packets);
}

// Waits until the library has been handed so many packets since it was loaded. False when it never is.
inline bool library_has_received(int64_t packets) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{30};
    while (dll_checked_state()->packets_received < packets) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    return true;
}

// Sends the items and ends the link right behind them. A reset drops what has not yet left the peer, so the peer
// resets only once the library holds all of the items.
inline void send_and_end(Conversation& server, const Items& items, link_end end, bool last = true) {
    const int64_t before = dll_checked_state()->packets_received;
    const std::vector<ByteString> packets = packets_of(server.channel().terms(), items, last);
    for (const ByteString& packet : packets) server.send_raw(packet);
    if (end == link_end::close) return server.close();
    EXPECT_TRUE(library_has_received(before + static_cast<int64_t>(packets.size())));
    auto* const socket = dynamic_cast<SocketLink*>(&server.channel().link());
    ASSERT_NE(socket, nullptr);
    socket->reset();
}

// Chosen before the library starts, which starts the network at once, so that a link option would come too late.
// With the version-1 socket library, which has nothing but the required entries, TCP/IP waits for window messages.
class SocketLibrary {
public:
    explicit SocketLibrary(reading way) {
        if (way == reading::window_messages) dll_checked_state()->socket_library = version_1_.c_str();
    }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary() { dll_checked_state()->socket_library = nullptr; }

private:
    const std::string version_1_ = build_path("standins\\sockets_v1\\sockets_v1.dll");
};

}  // namespace qv::test
