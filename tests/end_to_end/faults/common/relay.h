// A TCP relay between the client and the test server that passes whole packets and numbers them, in both directions
// together, in the order in which they reach it. At the packet of a given number it can cut the link, after that
// packet or inside it, or run actions of the test's own around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wire/sockets.h"

namespace qv::test {

class Relay {
public:
    // Inside a packet the link ends in the middle of its body, or of its header.
    enum class cut : uint8_t { none, after, inside, inside_header };
    enum class way : uint8_t { to_server, to_client };

    struct Plan {
        size_t packet = std::numeric_limits<size_t>::max();
        cut cut_kind = cut::none;
        // Run on the relay's thread before that packet goes on, which waits meanwhile, and after.
        std::function<void()> before;
        std::function<void()> after;
    };

    explicit Relay(uint16_t server_port);
    Relay(uint16_t server_port, Plan plan);
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    ~Relay();

    // The packets that have reached the relay so far.
    [[nodiscard]] size_t packets() const;

    // Where each of them went.
    [[nodiscard]] std::vector<way> ways() const;

    // "LINKS=tcpip(...)": straight to the relay.
    [[nodiscard]] std::string links() const;

private:
    struct Pair;

    void accept_clients();
    void pump(Pair& pair, bool from_client);
    bool pass_on(SocketLink& to, const ByteString& packet, bool planned);
    void cut_all();

    uint16_t server_port_;
    Plan plan_;
    ServerSocket listener_{socket_kind::stream};
    mutable std::mutex lock_;
    std::vector<way> ways_;
    bool cut_ = false;
    std::vector<std::unique_ptr<Pair>> pairs_;
    std::thread acceptor_;
};

}  // namespace qv::test
