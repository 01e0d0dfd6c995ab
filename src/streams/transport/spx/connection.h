#pragma once

#include "streams/transport/ipx_address.h"
#include "streams/transport/net/socket_window.h"
#include "streams/transport_connection.h"
#include "utils/os/lock.h"

namespace qv {

class spx_pconn;

// SPX keeps the boundaries of messages, so each receive gives one whole packet. The port's window thread receives, and
// finishes the sends that the socket did not take at once.
class c_strm_spx_conn final : public c_strm_conn, private SocketListener {
public:
    // The socket is connected to `peer`. The port outlives the connection.
    c_strm_spx_conn(spx_pconn& port, c_net_socket socket, const IpxAddress& peer, DebugLogClient* log);
    ~c_strm_spx_conn() override;

    // Must succeed before the connection is handed to its owner.
    [[nodiscard]] bool prepare();

    transport_result receive() override;
    [[nodiscard]] transport_result put(PacketBuffer& packet) override;
    transport_result put_blocking(const c_strm_buffer* packet) override;

    // Sends what is pending, reports the end of the link to the owner and drops the owner.
    void close() override;

private:
    void on_socket_event(socket_event event) override;

    // The result is `pending` when the socket has nothing for now.
    [[nodiscard]] transport_result receive_packet(const OwnerCall& owner);

    // Gives the pending packet back to the owner once it has been sent, or has failed.
    transport_result continue_pending_send();

    // Under the send lock. The result is `pending` when the socket takes no more for now.
    [[nodiscard]] transport_result send_unsent();

    spx_pconn& port_;
    c_net_socket socket_;

    // Held around the owner's on_packet and accept_error, and taken before the send lock.
    CriticalSection receive_lock_;
    bool closing_ = false;

    CriticalSection send_lock_;
    PacketBuffer pending_;
    Bytes unsent_;  // the end of the packet being sent
};

}  // namespace qv
