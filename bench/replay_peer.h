// The server of the measures: it answers each request with bytes prepared before the clock runs, so that what is timed
// is the client and not the server. A connection that begins with the terms is the library's; one that does not is a
// floor's, which sends the requests that the library sent before.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "replies.h"
#include "support/wire/sockets.h"

namespace qv::bench {

// Serves one link until it ends: the terms and the login when they come, then a prepared reply for each request.
class Replayer {
public:
    // Each request's packets, as they travelled, by the tag that chose its reply.
    using Captured = std::map<uint8_t, ByteString>;

    void serve(std::unique_ptr<test::Link> link);

    // What the library sent last of that kind; empty before it has.
    [[nodiscard]] ByteString captured(uint8_t kind);

private:
    const ByteString& reply_to(const Replies& replies, const test::Incoming& request, uint8_t& kind);
    const ByteString& few_rows(const Replies& replies, bool fetched, uint16_t prefetched);
    std::shared_ptr<const Replies> replies_for(const Terms& terms);
    void capture(uint8_t kind, const test::Incoming& request);

    std::mutex lock_;
    std::shared_ptr<const Replies> replies_;
    Captured captured_;
    // Made when first asked for, which is before the clock runs.
    std::map<std::pair<bool, uint16_t>, ByteString> few_rows_;
};

// Replays over TCP/IP, a thread for each connection.
class ReplayPeer {
public:
    ReplayPeer();
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;
    ~ReplayPeer();

    [[nodiscard]] uint16_t port() const { return listener_.port(); }
    [[nodiscard]] Replayer& replayer() { return replayer_; }

private:
    void accept_clients();

    Replayer replayer_;
    test::ServerSocket listener_{test::socket_kind::stream};
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace qv::bench
