/*
 * Keeps the ports and the connections made through them, and does their periodic work from poll. A
 * connection moves one way: new_sconn puts it on the active list, remove_active moves it to the
 * closed list, and a later poll or check_work gathers it into a local list and deletes it after
 * releasing the lists lock. That lock guards both lists, the active count, the liveness state, the
 * link options and the message callback. A second lock guards the requested starts, which poll
 * carries out.
 */
#include "streams/link_manager.h"

#include <algorithm>
#include <utility>

#include "utils/memory.h"

namespace qv {
namespace {

// So that a burst of disconnects does not hold the controller's thread up.
constexpr size_t max_reaped_at_once = 101;

}  // namespace

c_strm_link_mgr::c_strm_link_mgr(c_strm_client& client, c_strm_buffer_pools& pools, const StrmClientSetup& setup)
    : client_{client},
      port_context_{.controller = setup.controller, .pools = pools, .client_kind = setup.kind},
      port_factories_{setup.ports},
      hooks_{setup.hooks},
      server_cache_{setup.cache_file} {}

c_strm_link_mgr::~c_strm_link_mgr() {
    shutdown();
}

void c_strm_link_mgr::shutdown() {
    shutting_down_ = true;
    for (const auto& port : ports()) port->stop();

    NodeList<c_strm_sconn> doomed;
    {
        const Locked guard{lists_lock_};
        while (c_strm_sconn* connection = active_.first()) remove_active(*connection);
        while (c_strm_sconn* connection = closed_.first()) doomed.append(*connection);
    }
    for (c_strm_sconn& connection : doomed) {
        // A start record refers to its connection, so it has to go before the connection is
        // deleted.
        withdraw_start(connection);
        connection.close(close_mode::abort);
    }
    destroy(doomed);
}

c_strm_sconn* c_strm_link_mgr::new_sconn(c_strm_pconn& port, ConnectAttempt attempt) {
    // Read before the transport connection is moved out of `attempt`, as its name is the fallback
    // when no server name was given.
    std::string name{attempt.server_name.value_or(attempt.connection->name())};
    auto connection = try_new<c_strm_sconn>(*this, std::move(attempt.connection), port, std::move(name),
                                            std::move(attempt.notifier), attempt.log);
    // A refused connection is destroyed here by its unique_ptr; it was never on a list, and the
    // detach hook is not called for it.
    if (!connection || (hooks_.attach != nullptr && !hooks_.attach(*connection))) return nullptr;

    const Locked guard{lists_lock_};
    active_.append(*connection);
    ++active_count_;
    liveness_.note_newcomer();
    return connection.release();
}

// Deletes nothing: the connection waits on the closed list until it is reapable. It must be on the
// active list when this is called, or the count goes wrong.
void c_strm_link_mgr::remove_active(c_strm_sconn& connection) {
    const Locked guard{lists_lock_};
    liveness_.forget(connection);
    --active_count_;
    closed_.append(connection);
}

bool c_strm_link_mgr::has_link(link_protocol protocol) const {
    return std::ranges::any_of(ports(), [protocol](const auto& port) { return port->protocol_id() == protocol; });
}

void c_strm_link_mgr::add_port(std::unique_ptr<c_strm_pconn> port) {
    // The slot is filled before the count goes up, so that the count never includes an empty slot.
    ports_[port_count_] = std::move(port);
    ++port_count_;
}

void c_strm_link_mgr::find_servers(c_srv_list& servers, DebugLogClient* log, uint32_t flags) const {
    for (const auto& port : ports()) port->find_servers(servers, log, flags);
}

void c_strm_link_mgr::poll() {
    reap_closed();
    start_new_connections();
    for (const auto& port : ports()) port->tick();
    run_liveness_if_due();
}

// Covers the ports and the liveness run. Requested starts are not included, since request_start
// wakes the controller itself.
int64_t c_strm_link_mgr::next_timeout() const {
    int64_t earliest = never_due;
    for (const auto& port : ports()) earliest = std::min(earliest, port->next_timeout());
    const Locked guard{lists_lock_};
    return std::min(earliest, liveness_.next_run());
}

bool c_strm_link_mgr::check_work() {
    bool released = false;
    NodeList<c_strm_sconn> doomed;
    // When another thread holds the lock, the connections are left for a later call instead of
    // waiting; the pools and ports are still looked after.
    if (const TryLocked guard{lists_lock_}) {
        take_reapable(doomed);
        for (c_strm_sconn& connection : active_) released |= connection.check_work();
    }
    // `|=` evaluates its right side even when `released` is already true, so no step is skipped.
    released |= destroy(doomed);
    released |= pools().trim();
    for (const auto& port : ports()) released |= port->check_work();
    return released;
}

void c_strm_link_mgr::reap_closed() {
    NodeList<c_strm_sconn> doomed;
    take_reapable(doomed);
    destroy(doomed);
}

// Those that have to stay go to the back, so that they cannot keep the others from being looked at.
void c_strm_link_mgr::take_reapable(NodeList<c_strm_sconn>& doomed) {
    const Locked guard{lists_lock_};
    NodeList<c_strm_sconn> kept;
    // Only connections that are taken count towards the limit. With 250 reapable ones, successive
    // calls take 101, 101 and 48.
    for (size_t taken = 0; taken < max_reaped_at_once && !closed_.empty();) {
        c_strm_sconn& connection = *closed_.first();
        // A connection that the liveness run is visiting must stay, even if it is otherwise
        // reapable.
        if (!liveness_.is_visiting(connection) && connection.reapable()) {
            doomed.append(connection);
            ++taken;
        } else {
            kept.append(connection);
        }
    }
    while (c_strm_sconn* connection = kept.first()) closed_.append(*connection);
}

// Outside the lists lock, since a transport may take a while to go. True when there was anything to destroy.
bool c_strm_link_mgr::destroy(NodeList<c_strm_sconn>& doomed) const {
    if (doomed.empty()) return false;
    while (c_strm_sconn* connection = node_list_pop_front(doomed)) {
        if (hooks_.detach != nullptr) hooks_.detach(*connection);
        delete connection;
    }
    // Once for the whole batch, after the last connection has gone.
    pools().reclaim_pools();
    return true;
}

bool c_strm_link_mgr::request_start(c_strm_sconn& connection) {
    std::unique_ptr<StartRecord> record = try_new<StartRecord>(connection);
    if (!record) return false;
    {
        const Locked guard{start_lock_};
        // The list owns the record from here on, until the poll or withdraw_start deletes it.
        start_list_.append(*record.release());
    }
    // After the lock is released, so that the woken thread does not run straight into it.
    controller().wake();
    return true;
}

// When the poll is starting this very connection, the lock makes the caller wait until it is done.
void c_strm_link_mgr::withdraw_start(const c_strm_sconn& connection) {
    const Locked guard{start_lock_};
    // Goes through the whole list, because request_start does not stop a connection from being
    // entered twice.
    for (StartRecord& record : start_list_) {
        if (&record.connection == &connection) delete &record;
    }
}

void c_strm_link_mgr::start_new_connections() {
    {
        const Locked guard{start_lock_};
        if (start_list_.empty()) return;
        while (const std::unique_ptr<StartRecord> record{node_list_pop_front(start_list_)}) {
            // Called with the start lock held, which is what withdraw_start relies on. The record
            // is freed at the end of each round.
            record->connection.transport().receive();
        }
    }
    pools().reclaim_pools();
}

void c_strm_link_mgr::register_liveness(int16_t timeout_seconds) {
    const Locked guard{lists_lock_};
    liveness_.register_liveness(timeout_seconds, strm_now());
}

void c_strm_link_mgr::run_liveness_if_due() {
    const Locked guard{lists_lock_};
    const int64_t now = strm_now();
    // Fetched and cleared in one step, and before the test below, whose `||` could otherwise skip
    // it. A request that arrives later stays set for the next poll.
    const bool wanted = liveness_run_wanted_.exchange(false);
    if (wanted || liveness_.next_run() <= now) liveness_.schedule_liveness(now, active_count_);
}

void c_strm_link_mgr::set_link_options(a_strm_link_options options) {
    const Locked guard{lists_lock_};
    link_options_ = std::move(options);
}

a_strm_link_options c_strm_link_mgr::link_options() const {
    const Locked guard{lists_lock_};
    // Returned as a copy made under the lock, so the caller cannot see options that are half
    // replaced.
    return link_options_;
}

void c_strm_link_mgr::set_message_callback(ServerMessageCallback callback) {
    const Locked guard{lists_lock_};
    message_callback_ = callback;
}

ServerMessageCallback c_strm_link_mgr::message_callback() const {
    const Locked guard{lists_lock_};
    return message_callback_;
}

}  // namespace qv
