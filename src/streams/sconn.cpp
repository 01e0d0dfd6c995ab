// The stream connection's life cycle, its error reports and its settings.
#include "streams/sconn.h"

#include <algorithm>
#include <array>

#include "streams/client.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr size_t idle_buffers_kept = 4;
constexpr uint16_t spx_max_send_size = 534;
constexpr uint32_t outstanding_put_grace_ms = 50;

// The system's codes for a reset connection, a deleted network name and an aborted connection.
constexpr std::array<uint32_t, 3> link_reset_errors{10054, 64, 1226};

}  // namespace

c_strm_sconn::c_strm_sconn(c_strm_link_mgr& manager, std::unique_ptr<c_strm_conn> transport, c_strm_pconn& port,
                           std::string name, std::unique_ptr<c_strm_notifier> notifier, DebugLogClient* log)
    : pool_{manager.pools().default_pool(), idle_buffers_kept},
      notifier_{std::move(notifier)},
      manager_{manager},
      port_{port},
      transport_{std::move(transport)},
      name_{std::move(name)},
      may_trace_{manager.link_options().packet_dump.has_value()},
      trace_{port.protocol_id()},
      max_send_size_{port.protocol_id() == link_protocol::spx ? spx_max_send_size : max_packet_size} {
    log_.set(log);
    notifier_->set_connection(*this);
    transport_->set_pool(pool_);
}

// The handler of exhausted memory gets here too, holding any lock, so it takes none of the link manager's.
c_strm_sconn::~c_strm_sconn() {
    transport_->clear_owner();
    while (transport_->calling_owner()) sleep_ms(1);
    if (put_channel_.outstanding()) sleep_ms(outstanding_put_grace_ms);
    transport_.reset();
}

bool c_strm_sconn::start() {
    set_state(sconn_state::started);
    transport_->set_owner(this);
    if (port_.is_local()) manager_.want_liveness_run();
    return manager_.request_start(*this);
}

void c_strm_sconn::set_state(sconn_state state) {
    const Locked guard{state_lock_};
    state_ = std::max(state_.load(), state);
}

stream_indicator c_strm_sconn::indicator() const {
    switch (state()) {
        case sconn_state::released: return stream_indicator::released;
        case sconn_state::error: return stream_indicator::error;
        case sconn_state::closed: return stream_indicator::closed;
        default: return stream_indicator::none;
    }
}

void c_strm_sconn::begin_abort() {
    const Locked guard{state_lock_};
    set_state(sconn_state::aborting);
    reason_ = close_reason::failed;
}

// Under the state lock, before the state is raised.
void c_strm_sconn::settle_reason() {
    if (reason_ != close_reason::none) return;
    reason_ = state_ == sconn_state::closing ? close_reason::lost_after_login : close_reason::failed;
}

void c_strm_sconn::close(close_mode mode) {
    {
        const Locked guard{state_lock_};
        // The library's own end cuts the reading short also behind an earlier close.
        if (mode == close_mode::abort) reading_cut_ = true;
        if (std::exchange(close_called_, true)) return;
        if (mode != close_mode::quiet) {
            settle_reason();
            set_state(sconn_state::closed);
        }
    }
    trace_.write(trace_record::close);
    transport_->close();
    log_.set(nullptr);
}

void c_strm_sconn::drop() {
    {
        const Locked guard{state_lock_};
        if (is_closed()) return;
        set_state(sconn_state::closed);
        reason_ = close_reason::dropped;
    }
    notifier_->conn_notifier(stream_indicator::closed);
}

void c_strm_sconn::release() {
    reading_cut_ = true;
    set_state(sconn_state::released);
    manager_.withdraw_start(*this);
    manager_.remove_active(*this);
}

bool c_strm_sconn::reapable() const {
    return transport_->is_closed() && !transport_->calling_owner();
}

bool c_strm_sconn::check_work() {
    pool_.give_back();
    return transport_->check_work();
}

void c_strm_sconn::accept_error(uint32_t code) {
    log_loss(code);

    Locked guard{state_lock_};
    // A drop has told its news already, and the hook of a dropped connection is to run only once.
    const bool dropped = reason_ == close_reason::dropped;
    settle_reason();
    const bool notify = state_ < sconn_state::error && !dropped && !manager_.shutting_down();
    const auto news = reason_ == close_reason::failed ? stream_indicator::error : stream_indicator::closed;
    set_state(sconn_state::error);
    guard.release();

    if (transport_->tls_on()) transport_->shut_down_tls();
    if (notify) notifier_->conn_notifier(news);
}

// True the first time, since a connection explains its loss only once.
bool c_strm_sconn::note_loss() {
    const Locked guard{state_lock_};
    return !std::exchange(loss_noted_, true);
}

// Before the login and after the disconnect request, the end of the link needs no explaining.
void c_strm_sconn::log_loss(uint32_t code) {
    {
        const Locked guard{state_lock_};
        const bool after_login = state_ == sconn_state::closing || reason_ == close_reason::lost_after_login;
        if (!after_login || !note_loss()) return;
    }
    if (std::ranges::find(link_reset_errors, code) != link_reset_errors.end()) {
        strm_log_msg_if_enabled(log().get(), msg::connection_reset);
    } else if (code != 0) {
        strm_log_msg_if_enabled(log().get(), msg::connection_lost_with_code, code);
    } else {
        strm_log_msg_if_enabled(log().get(), msg::connection_ended);
    }
}

bool c_strm_sconn::set_encryption(const c_encryption_spec& spec) {
    encryption_ = spec.type;
    transport_->set_encryption(spec);
    if (!uses_tls(spec.type) || transport_->start_tls(manager_.client().tls_sessions())) return true;

    encryption_ = encryption_type::none;
    transport_->set_encryption({});
    return false;
}

bool c_strm_sconn::tls_handshake() {
    if (!uses_tls(encryption_)) return true;

    // Of a link that ended before TLS was set up the provider has not heard, and it might wait for the server for ever.
    return !is_closed() && transport_->tls_handshake(liveness_timeout());
}

void c_strm_sconn::open_trace(std::string_view directory) {
    if (!may_trace_) return;
    trace_.open(directory);
    trace_.dump_connection_info(port_.address_text(transport_->peer_address()));
}

void c_strm_sconn::trace_error(std::string_view label, int code) {
    if (state_ < sconn_state::aborting) strm_log_msg_if_enabled(log().get(), msg::operation_failed, label, code);
    if (trace_.is_open()) trace_.write_text("function " + std::string{label} + " code " + std::to_string(code));
}

std::optional<std::string> c_strm_sconn::label() const {
    const Locked guard{state_lock_};
    return label_;
}

void c_strm_sconn::set_label(std::string_view label) {
    const Locked guard{state_lock_};
    label_ = label;
}

}  // namespace qv
