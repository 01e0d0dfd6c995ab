// The first exchange on a stream connection, and the adoption of the terms that concern the stream itself.
#include <algorithm>

#include "streams/link_manager.h"
#include "streams/sconn.h"

namespace qv {
namespace {

constexpr uint32_t reply_timeout_seconds = 300;
constexpr int16_t default_liveness_timeout = 120;

}  // namespace

app_connect_result c_strm_sconn::exchange_app_connect(const AppConnect& request, AppConnect& reply) {
    if (state_ >= sconn_state::connected) return app_connect_result::already_connected;
    if (const app_connect_result result = send_app_connect(request); result != app_connect_result::ok) return result;

    const std::optional<Bytes> record = await_app_connect_reply();
    if (!record) return app_connect_result::no_valid_reply;
    if (!verify_app_connect(*record)) {
        trace_error("StrmVerifyAppConnectPkt", 0);
        return app_connect_result::no_valid_reply;
    }
    reply = app_connect_decode(*record);
    if (reply.liveness_timeout < 0) reply.liveness_timeout = default_liveness_timeout;
    if (reply.echo != request.echo) {
        trace_error("StrmVerifyAppConnectPkt2", 0);
        return app_connect_result::no_valid_reply;
    }

    adopt_packet_size(reply.packet_size);
    if (reply.flags.has(app_connect_flag::compression) && !init_compression(reply.compression_threshold)) {
        trace_error("init_compression", 0);
        return app_connect_result::compression_failed;
    }
    if (const auto set_long_mode = manager_.hooks().set_long_mode) set_long_mode(*this, reply.protocol_minor);
    set_state(sconn_state::connected);
    return app_connect_result::ok;
}

app_connect_result c_strm_sconn::send_app_connect(AppConnect request) {
    if (!port_.supports_liveness()) request.liveness_timeout = 0;
    uint8_t* data = nullptr;
    stream_result result = reserve_item(AppConnect::wire_size, data, packet_type::app_connect, scrambling::on);
    if (result != stream_result::ok) {
        trace_error("sconn::reserve_item", to_underlying(result));
        return app_connect_result::no_buffer;
    }
    std::ranges::copy(app_connect_encode(request), data);
    result = end_message();
    if (result == stream_result::ok) return app_connect_result::ok;
    trace_error("sconn::end_message", to_underlying(result));
    return app_connect_result::send_failed;
}

// Any data before the reply, and a link that has ended, fail the exchange.
std::optional<Bytes> c_strm_sconn::await_app_connect_reply() {
    StreamItem item;
    stream_result result = receive(item);
    for (; result == stream_result::nothing_received; result = receive(item)) {
        if (const Locked guard{state_lock_}; app_connect_reply_) return Bytes{*app_connect_reply_};
        if (!notifier_->wait(reply_timeout_seconds)) break;
    }
    trace_error("sconn::receive", to_underlying(result));
    return std::nullopt;
}

bool c_strm_sconn::verify_app_connect(Bytes record) const {
    const std::optional<std::string_view> fault = app_connect_fault(record);
    if (fault) strm_host_log_text(log().get(), *fault);
    return !fault;
}

void c_strm_sconn::adopt_packet_size(uint16_t size) {
    if (size < packet_size()) max_send_size_ = std::min(max_send_size_, size);
    if (size > packet_size()) pool_.change_packet_size(size);
}

bool c_strm_sconn::init_compression(uint16_t threshold) {
    auto compression = a_strm_compress_state::create(packet_source(), send_packet_size(), threshold);
    const Locked guard{state_lock_};
    compression_ = std::move(compression);
    return compression_ != nullptr;
}

}  // namespace qv
