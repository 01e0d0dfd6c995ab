#pragma once

#include <optional>

#include "streams/transport/net/socket_window.h"
#include "streams/transport/tcp/connection_base.h"
#include "utils/os/lock.h"

namespace qv {

// The connection for socket libraries older than version 2. It receives on the port's window thread, and every put
// returns only when its packet has been sent. It drops discovery packets, and reports an orderly close as error 0.
class c_strm_tcp_conn final : public c_strm_tcp_conn_base, private SocketListener {
public:
    c_strm_tcp_conn(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer);
    ~c_strm_tcp_conn() override;

    [[nodiscard]] bool prepare() override;
    transport_result receive() override;
    [[nodiscard]] transport_result put(PacketBuffer& packet) override;
    transport_result put_blocking(const c_strm_buffer* packet) override;
    [[nodiscard]] std::optional<size_t> write_raw(Bytes bytes) override;

private:
    enum class read_result : uint8_t { data, nothing, ended };

    void on_socket_event(socket_event event) override;
    [[nodiscard]] bool deliver(PacketBuffer packet) override;
    void log_malformed_stream(std::string_view peer, const FramingFault& fault) const override;
    void interrupt_receiving() override;

    [[nodiscard]] read_result read_once();
    [[nodiscard]] transport_result send_packet(const c_strm_buffer& packet);

    // The window thread receives, and once the controller's.
    CriticalSection receive_lock_;
    bool close_announced_ = false;
    bool receiving_ended_ = false;

    // Each keeps the bytes of two writers apart. The send lock is taken first.
    CriticalSection send_lock_;
    CriticalSection raw_write_lock_;
};

}  // namespace qv
