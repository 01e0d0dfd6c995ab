// A port is one started protocol of one streams client: it finds servers and makes transport connections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "streams/buffer/pool.h"
#include "streams/host.h"
#include "streams/notifier.h"
#include "streams/protocol.h"
#include "streams/transport_connection.h"

namespace qv {

class c_srv_list;

// A time of the tick clock that never comes.
inline constexpr int64_t never_due = std::numeric_limits<int64_t>::max();

// What a streams client lends its ports. It outlives them.
struct PortContext {
    c_strm_controller& controller;
    c_strm_buffer_pools& pools;
    strm_client_kind client_kind = strm_client_kind::embedded_sql;
};

// One port's attempt to reach a server.
struct ConnectAttempt {
    // The longest address that the server-address cache keeps.
    static constexpr size_t max_address_length = 64;

    std::optional<std::string_view> server_name = {};  // in lower case
    std::string_view link_params = {};
    DebugLogClient* log = nullptr;

    // In: the cached address to try first, or empty. Out: the address that answered, for a port that has addresses.
    std::string address = {};

    // A text here is the caller's final answer: no other port is tried.
    std::string error = {};

    // Both on success, neither on failure. The connection may use the notifier's event until it is deleted.
    std::unique_ptr<c_strm_notifier> notifier = {};
    std::unique_ptr<c_strm_conn> connection = {};
};

// Several threads may connect and search at once.
class c_strm_pconn {
public:
    explicit c_strm_pconn(const PortContext& context) : context_{context} {}
    c_strm_pconn(const c_strm_pconn&) = delete;
    c_strm_pconn& operator=(const c_strm_pconn&) = delete;
    virtual ~c_strm_pconn() = default;

    // A port that fails to start is stopped and deleted.
    [[nodiscard]] virtual transport_result start(std::string_view link_params, DebugLogClient* log) = 0;

    // The link manager closes and deletes the port's connections afterwards, and the port last.
    virtual void stop() = 0;

    [[nodiscard]] virtual link_protocol protocol_id() const = 0;
    [[nodiscard]] virtual transport_result connect(ConnectAttempt& attempt) = 0;

    // Whether the server is a process on this machine that shares the buffers' storage.
    [[nodiscard]] bool is_local() const { return protocol_id() == link_protocol::shared_memory; }

    // The bytes that the transport needs in front of every packet in a buffer.
    [[nodiscard]] virtual uint16_t header_offset() const { return 0; }
    [[nodiscard]] virtual bool supports_liveness() const { return true; }
    [[nodiscard]] virtual bool supports_tls() const { return false; }
    [[nodiscard]] virtual std::string address_text(const TransportAddress& /*address*/) const { return {}; }

    // Adds the servers that a search with the default link parameters finds. True when the search ran to its end.
    virtual bool find_servers(c_srv_list& /*servers*/, DebugLogClient* /*log*/, uint32_t /*flags*/) { return false; }

    // True when that server answers at that host and port.
    [[nodiscard]] virtual bool probe_server(std::string_view /*name*/, std::string_view /*host*/, uint16_t /*port*/) {
        return false;
    }

    // Periodic work: whether there is any, when the port next wants a tick, and the tick, on the controller's thread.
    [[nodiscard]] virtual bool check_work() { return false; }
    [[nodiscard]] virtual int64_t next_timeout() const { return never_due; }
    virtual void tick() {}

    [[nodiscard]] const PortContext& context() const { return context_; }
    [[nodiscard]] strm_logger logger() const { return {context_.controller}; }

private:
    PortContext context_;
};

// Why a factory made no port.
enum class port_failure : uint8_t { unspecified, refused, bad_link_params };

struct NewPort {
    std::unique_ptr<c_strm_pconn> port = {};
    port_failure failure = port_failure::unspecified;
};

struct PortFactory {
    link_protocol protocol;
    NewPort (*create)(const PortContext& context, std::string_view link_params, DebugLogClient* log);
};

// The protocols that a streams client can start. The table outlives the client.
using PortFactories = std::span<const PortFactory>;

}  // namespace qv
