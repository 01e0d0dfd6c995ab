// Sends one discovery request in passes over UDP, on both address families, and receives what comes back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "streams/transport/discovery/discovery_packet.h"
#include "streams/transport/tcp/operation.h"

namespace qv {

class DatagramExchange {
public:
    static constexpr uint32_t pass_seconds = 1;
    static constexpr uint64_t pass_ms = pass_seconds * 1000;

    enum class outcome : uint8_t {
        datagram,
        oversized,  // longer than any reply; only its sender is known
        refused,    // an earlier datagram found nobody listening
        silence,
        wait_failed,
        receive_failed,
    };

    struct Arrival {
        outcome what;
        Bytes bytes = {};  // valid until the next receive
        c_net_addr sender = {};
        uint32_t error = 0;
    };

    DatagramExchange(const TcpOperation& operation, const c_strm_bcast_pkt& request);

    // An IPv4 socket, and an IPv6 socket when that is wanted and available.
    [[nodiscard]] bool open(bool want_ipv6);

    // The passes after the first repeat its sending without repeating its log lines.
    void begin_pass();

    // False when nothing left on either socket. A socket whose family the options exclude counts as having sent.
    [[nodiscard]] bool broadcast() const;
    void send_to_hosts() const;

    // Waits for at most the length of a pass.
    [[nodiscard]] Arrival receive();

private:
    enum class reach : uint8_t { one_host, all_hosts };

    [[nodiscard]] bool first_pass() const { return passes_begun_ == 1; }
    [[nodiscard]] bool is_admitted(const c_net_socket& socket) const;
    [[nodiscard]] std::vector<c_net_addr> broadcast_destinations(ip_family family) const;
    [[nodiscard]] bool broadcast_on(const c_net_socket& socket) const;
    [[nodiscard]] bool send_broadcast(const c_net_socket& socket, const c_net_addr& address) const;
    void send_to_host(const c_net_socket& socket, const std::string& host) const;

    // To the address's own port, or else to every server port. True when the last datagram left.
    bool send_to_ports(const c_net_socket& socket, const c_net_addr& address, reach whom) const;

    const TcpOperation& operation_;
    const std::vector<uint8_t> request_;
    std::vector<uint16_t> server_ports_;
    std::array<c_net_socket, 2> sockets_;
    std::array<uint8_t, max_discovery_datagram_size> reply_{};
    uint64_t passes_begun_ = 0;
};

}  // namespace qv
