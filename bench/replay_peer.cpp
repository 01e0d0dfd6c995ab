/*
 * Accepts TCP/IP clients on one thread and serves each on another, with a single replayer shared
 * by all.
 */
#include "replay_peer.h"

namespace qv::bench {

ReplayPeer::ReplayPeer() : acceptor_{[this] { accept_clients(); }} {}

ReplayPeer::~ReplayPeer() {
    // Closing the listener ends the accept loop. The acceptor is joined next, because it adds to
    // threads_ and the loop below needs that list complete.
    listener_.close();
    acceptor_.join();
    for (std::thread& thread : threads_) thread.join();
}

void ReplayPeer::accept_clients() {
    while (const std::optional<test::socket_handle> socket = listener_.accept()) {
        threads_.emplace_back(
            [this, socket = *socket] { replayer_.serve(std::make_unique<test::SocketLink>(socket)); });
    }
}

}  // namespace qv::bench
