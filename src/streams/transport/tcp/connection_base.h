// What the two kinds of TCP/IP connection have in common: all that does not depend on how the socket is driven.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/tls/transport_tls.h"
#include "streams/transport/tcp/operation.h"
#include "streams/transport/tcp/packet_framer.h"
#include "streams/transport_connection.h"

namespace qv {

class c_strm_tcp_conn_base : public c_strm_conn {
public:
    // Must succeed before the connection is handed to its owner.
    [[nodiscard]] virtual bool prepare() = 0;

    // The end of the link is reported to the owner without waiting for the peer to close its side.
    void close() final;

    [[nodiscard]] uint16_t local_port() const final { return local_port_; }
    [[nodiscard]] uint16_t peer_port() const final { return peer_port_; }

    [[nodiscard]] bool start_tls(TlsSessions& sessions) final { return tls_.start(sessions); }
    [[nodiscard]] bool tls_handshake(int16_t timeout_seconds) final;
    void shut_down_tls() final { tls_.shut_down(); }

protected:
    // One read takes this much, which is many packets of the usual size.
    static constexpr size_t read_size = max_packet_size;

    // The socket is connected to `peer`. The port outlives the connection.
    c_strm_tcp_conn_base(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer);

    // Switches off the delay by which the system gathers small sends.
    bool send_without_delay() const;

    // The next two run on one thread at a time.

    // Takes what a read gave. False when receiving is over; a fault in the bytes has then been reported.
    [[nodiscard]] bool take_received(Bytes bytes);
    void report_end_of_link(uint32_t error);
    // After take_received: whether the bytes ended inside a message, whose rest is still to come.
    [[nodiscard]] bool inside_message() const { return inside_message_; }

    // On the receiving thread. Between these two, the packets of several reads wake a reader that has run dry once, at
    // the release, rather than once for each read. Without them each read is a batch of its own. Each hold ends.
    void hold_arrivals();
    void release_arrivals();

    // Once TLS has started, every packet must go through send_encrypted, which returns when it has been sent.
    [[nodiscard]] bool tls_started() const { return tls_.started(); }
    [[nodiscard]] transport_result send_encrypted(const c_strm_buffer& packet);

    // From the start of close() on. Whatever then ends the receiving counts as an orderly close.
    [[nodiscard]] bool closing() const { return closing_; }

    void log_failed_call(std::string_view call, uint32_t error) const;

    tcp_pconn& port_;
    c_net_socket socket_;

private:
    enum class arrival : uint8_t { in_the_clear, encrypted };

    // False when no more packets are wanted.
    [[nodiscard]] virtual bool deliver(PacketBuffer packet) = 0;
    virtual void log_malformed_stream(std::string_view peer, const FramingFault& fault) const = 0;

    // Makes the receiving side notice, on its own thread, that the socket has been shut down.
    virtual void interrupt_receiving() = 0;

    [[nodiscard]] bool take_encrypted(Bytes bytes);
    class ArrivalBatch;

    [[nodiscard]] bool deliver_packets(Bytes bytes, arrival how);
    void report_fault(const FramingFault& fault);

    const uint16_t local_port_;
    const uint16_t peer_port_;
    std::atomic<bool> closing_ = false;
    bool arrivals_held_ = false;
    PacketFramer framer_;
    TransportTls tls_{*this};

    // Whether a data packet, or the beginning of any packet, has come in the clear.
    std::atomic<bool> plain_data_received_ = false;
    std::atomic<bool> plain_packet_begun_ = false;
    // Only on the receiving thread.
    bool inside_message_ = false;
};

}  // namespace qv
