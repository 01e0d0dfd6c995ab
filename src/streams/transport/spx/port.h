// The SPX port, for IPX networks. It finds servers by name only, and lists none.
#pragma once

#include <string>
#include <string_view>

#include "streams/port.h"
#include "streams/transport/net/socket_window.h"
#include "streams/transport/port_log.h"
#include "streams/transport/spx/options.h"
#include "streams/transport/spx/search.h"
#include "streams/transport/spx/socket_layer.h"

namespace qv {

class spx_pconn final : public c_strm_pconn {
public:
    explicit spx_pconn(const PortContext& context);

    // Part of the port's creation.
    [[nodiscard]] bool start_socket_layer(const SpxOptions& options, const PortLog& log);

    // Fails on a machine that has no SPX.
    [[nodiscard]] transport_result start(std::string_view link_params, DebugLogClient* log) override;
    void stop() override { window_.stop(); }

    [[nodiscard]] link_protocol protocol_id() const override { return link_protocol::spx; }
    [[nodiscard]] std::string address_text(const TransportAddress& address) const override { return address.text; }
    [[nodiscard]] transport_result connect(ConnectAttempt& attempt) override;

    [[nodiscard]] SocketWindow& window() { return window_; }

private:
    [[nodiscard]] bool find_local_address(const PortLog& log) const;
    [[nodiscard]] transport_result connect_to(std::string_view server_name, const SpxOperation& operation,
                                              ConnectAttempt& attempt);

    SpxSocketLayer sockets_;
    SocketWindow window_;
};

[[nodiscard]] NewPort spx_pconn_create(const PortContext& context, std::string_view link_params, DebugLogClient* log);

}  // namespace qv
