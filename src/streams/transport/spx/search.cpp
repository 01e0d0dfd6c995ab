#include "streams/transport/spx/search.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "streams/packet.h"
#include "streams/transport/discovery/discovery_packet.h"
#include "streams/transport/spx/socket_address.h"
#include "utils/message_ids.h"
#include "utils/os/ansi_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr size_t max_searched_name_length = 32;
constexpr uint32_t broadcast_wait_seconds = 1;

using ReplyBuffer = std::array<uint8_t, max_discovery_datagram_size>;

class Searcher {
public:
    Searcher(const SpxOperation& operation, std::string_view server_name)
        : operation_{operation},
          options_{operation.options},
          log_{operation.log},
          server_name_{server_name},
          request_{c_strm_bcast_pkt{discovery_kind::request, server_name.substr(0, max_searched_name_length),
                                    discovery_form::spx}
                       .write()} {}

    [[nodiscard]] std::optional<IpxAddress> search(std::string_view cached_address, c_net_socket& connected);

private:
    enum class outcome : uint8_t { found, silence, failed };

    [[nodiscard]] bool try_cached_address(std::string_view text);
    [[nodiscard]] bool try_bindery();
    [[nodiscard]] outcome broadcast();
    [[nodiscard]] outcome broadcast_on(const c_net_socket& socket);
    [[nodiscard]] bool try_hosts(c_net_socket& connected);

    [[nodiscard]] c_net_socket open_discovery_socket() const;
    [[nodiscard]] bool send_request(const c_net_socket& socket, const IpxAddress& destination) const;
    [[nodiscard]] outcome await_reply(const c_net_socket& socket, uint32_t seconds);
    [[nodiscard]] bool probe(const IpxAddress& address);

    [[nodiscard]] bool connect_directly(const IpxAddress& address, c_net_socket& connected);
    [[nodiscard]] bool verify_name(const c_net_socket& socket) const;
    [[nodiscard]] Bytes read_answer(const c_net_socket& socket, ReplyBuffer& buffer) const;

    const SpxOperation& operation_;
    const SpxOptions& options_;
    const PortLog& log_;
    const std::string_view server_name_;
    const std::vector<uint8_t> request_;
    IpxAddress found_;
};

std::optional<IpxAddress> Searcher::search(std::string_view cached_address, c_net_socket& connected) {
    if (options_.given_timeout) log_.write(msg::discovery_time_limit, options_.timeout_seconds());
    if (options_.broadcasts != broadcast_mode::none && (try_cached_address(cached_address) || try_bindery())) {
        return found_;
    }
    const outcome result = options_.broadcasts == broadcast_mode::all ? broadcast() : outcome::silence;
    if (result == outcome::found || (result == outcome::silence && try_hosts(connected))) return found_;
    return std::nullopt;
}

bool Searcher::try_cached_address(std::string_view text) {
    const std::optional<IpxAddress> address = ipx_addr_parse(text);
    return address && trim_leading_blanks(text).empty() && probe(*address);
}

bool Searcher::try_bindery() {
    if (!options_.search_bindery) return false;

    // A server offers its service under the very text by which a datagram asks for it.
    const std::optional<IpxAddress> address =
        operation_.sockets.look_up_in_bindery(std::string{terminated_text_of(request_)}, log_);
    return address && probe(*address);
}

Searcher::outcome Searcher::broadcast() {
    const c_net_socket socket = open_discovery_socket();
    const outcome result = socket.is_open() ? broadcast_on(socket) : outcome::silence;
    if (result == outcome::silence) log_.write(msg::spx_broadcast_unanswered);
    return result;
}

Searcher::outcome Searcher::broadcast_on(const c_net_socket& socket) {
    if (!socket.enable_broadcast()) {
        log_.write(msg::broadcast_not_allowed);
        return outcome::failed;
    }
    outcome result = outcome::silence;
    for (uint32_t attempt = 0; attempt < options_.timeout_seconds() && result == outcome::silence; ++attempt) {
        log_.write(attempt == 0 ? msg::discovery_request_sending : msg::discovery_request_repeated);
        if (!send_request(socket, ipx_broadcast_address)) {
            log_.write(msg::broadcast_failed);
            return outcome::failed;
        }
        result = await_reply(socket, broadcast_wait_seconds);
    }
    return result;
}

bool Searcher::try_hosts(c_net_socket& connected) {
    for (const IpxAddress& host : options_.hosts) {
        log_.write(msg::trying_host, ipx_addr_format(host));
        if (options_.broadcasts == broadcast_mode::none ? connect_directly(host, connected) : probe(host)) return true;
    }
    return false;
}

// Not open on failure.
c_net_socket Searcher::open_discovery_socket() const {
    c_net_socket socket = operation_.sockets.new_socket();
    if (!socket.open(socket_kind::ipx_datagram)) {
        log_.write(msg::spx_no_discovery_socket);
    } else if (!socket.bind(ipx_any_sockaddr())) {
        log_.write(msg::spx_discovery_bind_failed);
        socket.close();
    }
    return socket;
}

bool Searcher::send_request(const c_net_socket& socket, const IpxAddress& destination) const {
    return socket.sendto(request_, ipx_to_sockaddr(destination, ipx_socket_number::discovery)).has_value();
}

// Only the wanted server answers, so the first datagram counts, whatever it says.
Searcher::outcome Searcher::await_reply(const c_net_socket& socket, uint32_t seconds) {
    const c_net_socket::Readiness wait = socket.wait_readable(seconds);
    if (wait.failed) log_.write(msg::spx_reply_wait_failed);
    if (wait.readable == nullptr) return wait.failed ? outcome::failed : outcome::silence;

    ReplyBuffer reply;
    SocketAddress sender;
    if (!socket.recvfrom(reply, sender)) {
        log_.write(msg::spx_reply_unreadable);
        return outcome::failed;
    }
    found_ = ipx_from_sockaddr(sender.bytes());
    log_.write(msg::spx_server_answered, ipx_addr_format(found_));
    return outcome::found;
}

bool Searcher::probe(const IpxAddress& address) {
    const c_net_socket socket = open_discovery_socket();
    if (!socket.is_open()) return false;
    if (send_request(socket, address)) return await_reply(socket, options_.timeout_seconds()) == outcome::found;
    operation_.log_failed_call("sendto()", socket);
    return false;
}

bool Searcher::connect_directly(const IpxAddress& address, c_net_socket& connected) {
    c_net_socket socket = operation_.sockets.new_socket();
    if (!socket.open(socket_kind::spx)) {
        log_.record(msg::spx_unavailable);
        return false;
    }
    if (!socket.connect(ipx_to_sockaddr(address, ipx_socket_number::connections)) || !verify_name(socket)) return false;
    found_ = address;
    connected = std::move(socket);
    return true;
}

bool Searcher::verify_name(const c_net_socket& socket) const {
    if (!socket.send_all(c_strm_bcast_pkt::tds_request(server_name_).write())) {
        operation_.log_failed_call("send()", socket);
        return false;
    }
    ReplyBuffer buffer;
    c_strm_bcast_pkt answer{discovery_kind::tds_reply};
    if (!answer.parse(read_answer(socket, buffer)) || !answer.is_reply()) return false;
    return !answer.name || equal_ignoring_case(significant_name(*answer.name), significant_name(server_name_));
}

// As many bytes as their header announces or the buffer holds; none when they do not all come.
Bytes Searcher::read_answer(const c_net_socket& socket, ReplyBuffer& buffer) const {
    size_t total = 0;
    while (total < buffer.size() && (total < short_header_size || total < strm_pkt_length(buffer.data()))) {
        if (socket.wait_readable(options_.timeout_seconds()).readable == nullptr) return {};
        const c_net_socket::Count count = socket.recv(MutableBytes{buffer}.subspan(total));
        if (!count || *count == 0) {
            // An answer too long for the room is no answer of a server, and not worth a line.
            const uint32_t error = count ? 0 : socket.last_error();
            if (error != WSAEMSGSIZE) log_.write(msg::spx_call_failed, "recv()", error);
            return {};
        }
        total += *count;
    }
    return Bytes{buffer}.first(total);
}

}  // namespace

void SpxOperation::log_failed_call(std::string_view call, const c_net_socket& socket) const {
    log.write(msg::spx_call_failed, call, socket.last_error());
}

std::optional<IpxAddress> spx_search_server(const SpxOperation& operation, std::string_view server_name,
                                            std::string_view cached_address, c_net_socket& socket) {
    return Searcher{operation, server_name}.search(cached_address, socket);
}

}  // namespace qv
