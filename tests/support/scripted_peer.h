// A server that follows a script, so that a test reads as a conversation:
//
//     ScriptedPeer peer;
//     peer.serve([](Conversation& server) {
//         server.accept_login();
//         server.expect(hex("01 3A"));
//         server.answer(Items{}.success());
//     });
//     Client client;
//     client.connect(peer.connection_string());
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "support/environment.h"
#include "support/wire/channel.h"
#include "support/wire/sockets.h"

namespace qv::test {

// The server's end of one connection. What goes against the script fails the test and closes the link, so that the
// client does not wait; the rest of the script then does nothing.
class Conversation {
public:
    using Place = std::source_location;
    using AdjustTerms = std::function<void(Terms&)>;

    static constexpr uint32_t connection_number = 7;

    explicit Conversation(std::unique_ptr<Link> link) : channel_{std::move(link)} {}

    // For what the calls below cannot say: half a reply, a cancel's acknowledgement, any other packet.
    [[nodiscard]] Channel& channel() { return channel_; }
    [[nodiscard]] bool failed() const { return failed_; }

    // The next thing from the client, which must be of that kind.
    Incoming receive(Incoming::kind_of kind = Incoming::message, Place place = Place::current());

    // The next request, which must be exactly these items.
    Incoming expect(const Items& items, Place place = Place::current());

    // The next request, which must begin with this item.
    std::vector<Item> expect_request(uint8_t first_tag, Place place = Place::current());

    void answer(const Items& items) { channel_.send(items); }
    void send_raw(const ByteString& bytes) { channel_.link().send(bytes); }

    // Grants the client's terms, with the adjustments. Returns what the client sent.
    Incoming accept_terms(const AdjustTerms& adjust = {}, Place place = Place::current());

    // accept_terms, then a successful password login. Returns the login string.
    std::string accept_login(const AdjustTerms& adjust = {}, Place place = Place::current());

    // Waits for a cancel and acknowledges it.
    void acknowledge_cancel(Place place = Place::current());

    void close() { channel_.link().close(); }

    // What follows every script: a disconnect is answered, any other request fails the test.
    void wait_for_the_end();

private:
    void fail(const std::string& what, Place place);

    Channel channel_;
    bool failed_ = false;
};

// Listens on a free TCP port. Declare it before the client, so that the client is gone when it ends.
class ScriptedPeer {
public:
    using Script = std::function<void(Conversation&)>;

    ScriptedPeer();
    ~ScriptedPeer() { finish(); }

    // Gives the next connection a script, which runs on a thread of its own. A connection that comes when no script
    // is waiting is closed.
    void serve(Script script);

    // Waits for the scripts and closes all connections. A script that never ran fails the test.
    void finish();

    [[nodiscard]] uint16_t port() const { return listener_.port(); }

    // "LINKS=tcpip(...)": straight to this peer, without a probe or a broadcast.
    [[nodiscard]] std::string links() const;

    // A user, a password, a server name and links().
    [[nodiscard]] std::string connection_string() const;

private:
    void accept_clients();

    ServerSocket listener_{socket_kind::stream};
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Script> waiting_;
    size_t running_scripts_ = 0;
    std::vector<std::unique_ptr<Conversation>> conversations_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace qv::test
