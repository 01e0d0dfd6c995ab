#include "streams/transport/net/network.h"

#include <atomic>

#include "streams/transport/net/interfaces.h"
#include "streams/transport/net/winsock_table.h"
#include "utils/ref.h"

namespace qv {
namespace {

// Loading needs no lock: the client makes the first start and the last stop, while no port exists.
constinit std::atomic<uint32_t> net_start_count = 0;

}  // namespace

bool net_startup(const char* library_name) {
    if (refcount_add(net_start_count, +1) != 0) return winsock_table.loaded();
    return net_winsock_load(winsock_table, library_name);
}

void net_shutdown() {
    if (refcount_add(net_start_count, -1) != 1) return;
    net_forget_interfaces();
    net_winsock_unload(winsock_table);
}

bool net_have_ipv6() {
    return winsock_table.have_ipv6;
}

}  // namespace qv
