#include "streams/transport/ports.h"

#include "streams/transport/tcp/port.h"

namespace qv {

PortFactories transport_port_factories() {
    static constexpr PortFactory factories[] = {
        {link_protocol::tcpip, tcp_pconn_create},
    };
    return factories;
}

}  // namespace qv
