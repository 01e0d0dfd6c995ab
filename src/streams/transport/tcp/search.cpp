#include "streams/transport/tcp/search.h"

#include <optional>

#include "streams/transport/net/address_text.h"
#include "streams/transport/net/interfaces.h"
#include "streams/transport/tcp/datagram_exchange.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

using Arrival = DatagramExchange::Arrival;
using outcome = DatagramExchange::outcome;

// Earlier systems do not report unanswered datagrams, so there a reset is a real failure.
constexpr uint32_t first_nt_reporting_refusals = 5;

bool is_receive_failure(const Arrival& arrival) {
    return arrival.what == outcome::receive_failed ||
           (arrival.what == outcome::refused && os_nt_major_version() < first_nt_reporting_refusals);
}

// Nothing unless this is an acceptable reply of the wanted server.
std::optional<c_net_addr> server_address_in(const Arrival& arrival, const TcpOperation& operation,
                                            std::string_view server_name) {
    c_strm_bcast_pkt reply{discovery_kind::reply};
    if (!reply.parse(arrival.bytes) || reply.name != server_name) {
        operation.log.write(msg::tcp_unwanted_reply, to_text(arrival.sender));
        return std::nullopt;
    }
    const c_net_addr address = reply.address_text.empty() ? arrival.sender : net_resolve(reply.address_text);
    if (operation.options.local_only && !net_is_local_addr(address)) return std::nullopt;
    return address.with_port(reply.port);
}

transport_result tcp_wait_replies(const TcpOperation& operation, DatagramExchange& exchange,
                                  std::string_view server_name, c_net_addr& found) {
    const uint64_t start = tick_clock_ms();
    do {
        const Arrival arrival = exchange.receive();
        if (is_receive_failure(arrival)) operation.log.write(msg::socket_call_failed, "recv()", arrival.error);
        if (is_receive_failure(arrival) || arrival.what == outcome::wait_failed) {
            operation.log.write(msg::tcp_reply_wait_failed);
            return transport_result::failed;
        }
        if (arrival.what == outcome::silence || (arrival.what == outcome::datagram && arrival.bytes.empty())) break;
        if (arrival.what == outcome::refused) continue;

        if (const std::optional<c_net_addr> address = server_address_in(arrival, operation, server_name)) {
            found = *address;
            return transport_result::ok;
        }
    } while (tick_clock_ms() - start <= DatagramExchange::pass_ms);
    return transport_result::not_found;
}

}  // namespace

transport_result tcp_search_server(const TcpOperation& operation, std::string_view server_name, c_net_addr& found) {
    const TcpOptions& options = operation.options;
    DatagramExchange exchange{operation, c_strm_bcast_pkt{discovery_kind::request, server_name}};
    if (!exchange.open(admits(options.families, ip_family::v6))) return transport_result::failed;

    operation.log.write(msg::discovery_time_limit, options.timeout_seconds);
    for (uint32_t pass = 0; pass < options.timeout_seconds; ++pass) {
        exchange.begin_pass();
        if (options.broadcasts == broadcast_mode::direct) {
            if (pass == 0) operation.log.write(msg::discovery_request_sending);
        } else if (!exchange.broadcast()) {
            operation.log.write(msg::broadcast_failed);
            return transport_result::failed;
        }
        exchange.send_to_hosts();

        const transport_result result = tcp_wait_replies(operation, exchange, server_name, found);
        if (result != transport_result::not_found) return result;
    }
    operation.log.write(msg::tcp_search_unanswered);
    return transport_result::not_found;
}

}  // namespace qv
