#include "streams/transport/ports.h"

#include "streams/transport/shm/port.h"
#include "streams/transport/spx/port.h"
#include "streams/transport/tcp/port.h"

namespace qv {

PortFactories transport_port_factories() {
    static constexpr PortFactory factories[] = {
        {link_protocol::shared_memory, shm_pconn_create},
        {link_protocol::tcpip, tcp_pconn_create},
        {link_protocol::spx, spx_pconn_create},
    };
    return factories;
}

}  // namespace qv
