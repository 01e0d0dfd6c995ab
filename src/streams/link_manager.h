// The link manager owns a streams client's ports and stream connections, and does their periodic work.
//
// Any thread may call it. The lists lock guards the active and the closed list, the liveness schedule, the link
// options and the message callback; the start lock guards the start list. No callback of the application runs under the
// lists lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "parameters/conn_parms.h"
#include "streams/buffer/pool.h"
#include "streams/client_setup.h"
#include "streams/liveness_schedule.h"
#include "streams/port.h"
#include "streams/sconn.h"
#include "streams/server_cache.h"
#include "utils/list.h"
#include "utils/os/lock.h"

namespace qv {

class c_strm_client;

enum class link_connect_result : uint8_t {
    connected = 0,
    failed = 1,     // with an error text, when there is one to give
    no_server = 2,  // nobody answered; there is no error text
    out_of_memory = 6,
    bad_comm_links = 10,
};

class c_strm_link_mgr {
public:
    static constexpr size_t max_ports = 8;

    c_strm_link_mgr(c_strm_client& client, c_strm_buffer_pools& pools, const StrmClientSetup& setup);

    // Shuts down: stops the ports, then closes and destroys every connection. The controller's thread must have ended.
    ~c_strm_link_mgr();

    // Finds the server that the parameters name and makes a stream connection to it, which the caller starts and in the
    // end releases. `connection` is null, and `error` may hold a text, unless the result is `connected`.
    [[nodiscard]] link_connect_result connect(const a_conn_parm_set& parms, std::string& error, DebugLogClient* log,
                                              c_strm_sconn*& connection);

    // Makes an active connection of a successful attempt. Null when memory is exhausted or the attach hook refuses.
    [[nodiscard]] c_strm_sconn* new_sconn(c_strm_pconn& port, ConnectAttempt attempt);

    // Ports.

    // In the order started. Ports are only ever added, so no lock is needed.
    [[nodiscard]] std::span<const std::unique_ptr<c_strm_pconn>> ports() const { return {ports_.data(), port_count_}; }
    [[nodiscard]] bool has_link(link_protocol protocol) const;

    // Under the link_start_lock. There is at most one port for each protocol.
    void add_port(std::unique_ptr<c_strm_pconn> port);

    void find_servers(c_srv_list& servers, DebugLogClient* log, uint32_t flags) const;

    // Periodic work.

    // On the controller's thread: reaps, starts new connections, ticks the ports and runs the liveness schedule.
    void poll();

    // When poll next has something to do.
    [[nodiscard]] int64_t next_timeout() const;

    // Releases what memory it can; true when that may have helped. It is called in the middle of a failing allocation,
    // whatever locks that thread holds, so it leaves the connections alone rather than wait for their lists.
    bool check_work();

    // For the stream connections.

    // Has the next poll start the connection's transport. False when memory is exhausted.
    [[nodiscard]] bool request_start(c_strm_sconn& connection);
    void withdraw_start(const c_strm_sconn& connection);
    void register_liveness(int16_t timeout_seconds);
    void want_liveness_run() { liveness_run_wanted_ = true; }

    // Moves an active connection to the closed list.
    void remove_active(c_strm_sconn& connection);
    [[nodiscard]] bool shutting_down() const { return shutting_down_; }

    // Settings and parts.

    void set_link_options(a_strm_link_options options);
    [[nodiscard]] a_strm_link_options link_options() const;
    void set_message_callback(ServerMessageCallback callback);
    [[nodiscard]] ServerMessageCallback message_callback() const;

    [[nodiscard]] c_strm_client& client() const { return client_; }
    [[nodiscard]] const PortContext& port_context() const { return port_context_; }
    [[nodiscard]] PortFactories port_factories() const { return port_factories_; }
    [[nodiscard]] c_strm_controller& controller() const { return port_context_.controller; }
    [[nodiscard]] c_strm_buffer_pools& pools() const { return port_context_.pools; }
    [[nodiscard]] const PresentationHooks& hooks() const { return hooks_; }
    [[nodiscard]] ServerCache& server_cache() { return server_cache_; }

private:
    struct StartRecord : ListNode {
        explicit StartRecord(c_strm_sconn& waiting) : connection{waiting} {}
        c_strm_sconn& connection;
    };

    void shutdown();
    void start_new_connections();
    void run_liveness_if_due();
    void reap_closed();
    void take_reapable(NodeList<c_strm_sconn>& doomed);
    bool destroy(NodeList<c_strm_sconn>& doomed) const;

    c_strm_client& client_;
    const PortContext port_context_;
    const PortFactories port_factories_;
    const PresentationHooks hooks_;
    ServerCache server_cache_;

    std::array<std::unique_ptr<c_strm_pconn>, max_ports> ports_;
    std::atomic<size_t> port_count_ = 0;
    std::atomic<bool> shutting_down_ = false;
    std::atomic<bool> liveness_run_wanted_ = false;

    mutable CriticalSection lists_lock_;
    NodeList<c_strm_sconn> active_;
    size_t active_count_ = 0;
    NodeList<c_strm_sconn> closed_;
    LivenessSchedule liveness_{active_, lists_lock_};
    a_strm_link_options link_options_;
    ServerMessageCallback message_callback_;

    CriticalSection start_lock_;
    OwningNodeList<StartRecord> start_list_;
};

}  // namespace qv
