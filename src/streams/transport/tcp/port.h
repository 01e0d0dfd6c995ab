// The TCP/IP port.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "streams/port.h"
#include "streams/transport/net/address.h"
#include "streams/transport/net/socket_window.h"
#include "streams/transport/port_log.h"
#include "streams/transport/tcp/options.h"

namespace qv {

class tcp_pconn final : public c_strm_pconn {
public:
    explicit tcp_pconn(const PortContext& context);
    ~tcp_pconn() override;

    // Part of the port's creation.
    [[nodiscard]] bool start_socket_layer(const TcpOptions& options, const PortLog& log);

    [[nodiscard]] transport_result start(std::string_view link_params, DebugLogClient* log) override;
    void stop() override { window_.stop(); }

    [[nodiscard]] link_protocol protocol_id() const override { return link_protocol::tcpip; }
    [[nodiscard]] bool supports_tls() const override { return true; }
    [[nodiscard]] std::string address_text(const TransportAddress& address) const override { return address.text; }

    [[nodiscard]] transport_result connect(ConnectAttempt& attempt) override;
    bool find_servers(c_srv_list& servers, DebugLogClient* log, uint32_t flags) override;
    [[nodiscard]] bool probe_server(std::string_view name, std::string_view host, uint16_t port) override;

    // False for the whole process, and for good, once a port has met a socket library older than version 2.
    [[nodiscard]] static bool uses_overlapped_connections();

    [[nodiscard]] SocketWindow& window() { return window_; }

    // Where broadcasts go out from; settled by the start. An entry of MyIP that names no address is not valid.
    [[nodiscard]] std::span<const c_net_addr> local_addresses() const { return local_addresses_; }

    // The entries of a list that is not empty, in turn, across all connects.
    [[nodiscard]] uint16_t next_client_port(std::span<const uint16_t> client_ports);

private:
    bool network_started_ = false;
    SocketWindow window_;
    std::vector<c_net_addr> local_addresses_;
    std::atomic<uint32_t> client_port_cursor_ = 0;
};

[[nodiscard]] NewPort tcp_pconn_create(const PortContext& context, std::string_view link_params, DebugLogClient* log);

}  // namespace qv
