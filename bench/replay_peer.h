// The replaying server of the measures over TCP/IP.
#pragma once

#include <thread>
#include <vector>

#include "replayer.h"
#include "support/wire/sockets.h"

namespace qv::bench {

// A thread for each connection.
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
