#include "streams/transport/tcp/overlapped_connection.h"

#include <algorithm>
#include <utility>

#include "streams/transport/tcp/port.h"
#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr uint32_t orderly_close = WSAECONNRESET;
constexpr uint64_t completion_wait_limit_ms = 1000;
constexpr uint32_t completion_poll_ms = 1;

}  // namespace

c_strm_tcp_async_conn::c_strm_tcp_async_conn(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer)
    : c_strm_tcp_conn_base{operation, std::move(socket), peer},
      receiving_{try_make_ref<ReceiveOperation>([this](uint32_t error, size_t count) { on_received(error, count); })},
      sending_{make_ref<OverlappedOperation>([this](uint32_t error, size_t) { on_sent(error); })} {
    send_without_delay();
}

c_strm_tcp_async_conn::~c_strm_tcp_async_conn() {
    if (!receiving_) return;

    // Before the socket goes: a handler that is running may still post a receive on it.
    receiving_->detach();
    sending_->detach();
    close();
    socket_.close();
    await_completions();
}

void c_strm_tcp_async_conn::await_completions() {
    const uint64_t start = tick_clock_ms();
    for (OverlappedOperation* operation :
         std::initializer_list<OverlappedOperation*>{receiving_.get(), sending_.get()}) {
        while (!operation->settle() && tick_clock_ms() - start <= completion_wait_limit_ms) {
            sleep_alertable_ms(completion_poll_ms);
        }
    }
}

bool c_strm_tcp_async_conn::is_closed() const {
    return c_strm_conn::is_closed() && !receiving_->outstanding() && !sending_->outstanding();
}

void c_strm_tcp_async_conn::wait_io() {
    sleep_alertable_ms(0);
}

transport_result c_strm_tcp_async_conn::receive() {
    if (!receiving_->outstanding()) post_receive();
    return transport_result::ok;
}

bool c_strm_tcp_async_conn::post_receive() {
    uint32_t error = 0;
    while ((error = receiving_->begin_receive(socket_, receiving_->room())) == WSAEWOULDBLOCK && !closing()) wait_io();
    if (error != 0) {
        end_receiving(error);
        return false;
    }

    // A close on another thread may have looked for this receive just before it was there.
    if (closing()) interrupt_receiving();
    return receiving_->finished_at_once();
}

void c_strm_tcp_async_conn::interrupt_receiving() {
    receiving_->cancel(socket_);
}

// Each wake-up of the reader costs calls of the system on both threads. After a read that filled its room inside a
// message, the next one most likely finishes at once and follows without a wait, so the reader is woken after the last
// of such a run, or once the run has brought the most that it may hold back. A read that did not fill its room, or
// that ended a message, has taken what there was, and the reader is woken before the next is posted, which would
// delay it by a call of the system.
void c_strm_tcp_async_conn::on_received(uint32_t error, size_t count) {
    if (error != 0 || count == 0) return end_receiving(error);
    hold_arrivals();
    const MutableBytes room = receiving_->room();
    const bool more = take_received(room.first(count));
    const bool rest_to_come = more && count == room.size() && inside_message();
    receiving_->size_next_read(rest_to_come);
    held_back_ += count;
    if (!rest_to_come || held_back_ >= most_held_back) wake_reader();
    if (more && !post_receive()) wake_reader();
}

void c_strm_tcp_async_conn::wake_reader() {
    held_back_ = 0;
    release_arrivals();
}

void c_strm_tcp_async_conn::ReceiveOperation::size_next_read(bool grow) {
    const size_t size = grow ? std::min(2 * room().size(), largest_read_size) : usual_.size();
    if (size == room().size()) return;
    larger_.reset();
    larger_size_ = 0;
    if (size == usual_.size()) return;
    larger_.reset(static_cast<uint8_t*>(mem_try_alloc(size)));
    if (larger_) larger_size_ = size;
}

// What came before the end is woken for first, as its own read's packets always were.
void c_strm_tcp_async_conn::end_receiving(uint32_t error) {
    wake_reader();
    // No transfer is under way, and none follows.
    receiving_->size_next_read(false);
    report_end_of_link(error == 0 || closing() ? orderly_close : error);
}

bool c_strm_tcp_async_conn::deliver(PacketBuffer packet) {
    if (const auto owner = this->owner()) owner->on_packet(std::move(packet));
    return true;
}

void c_strm_tcp_async_conn::log_malformed_stream(std::string_view peer, const FramingFault& /*fault*/) const {
    if (const auto owner = this->owner()) {
        strm_debug_message(port_.logger(), owner->log().get(), msg::malformed_packet_stream, peer, "");
    }
}

transport_result c_strm_tcp_async_conn::put(PacketBuffer& packet) {
    if (tls_started()) return send_encrypted(*packet);
    const c_net_socket::Count sent = socket_.send_all(packet->packet());
    if (!sent) {
        log_failed_call("send()", socket_.last_error());
        return transport_result::failed;
    }
    return *sent == packet->packet().size() ? transport_result::ok : send_rest(packet, *sent);
}

transport_result c_strm_tcp_async_conn::send_rest(PacketBuffer& packet, size_t sent) {
    packet_being_sent_ = std::move(packet);
    if (const uint32_t error = sending_->begin_send(socket_, packet_being_sent_->packet().subspan(sent))) {
        log_failed_call("WSASend()", error);
        packet = std::move(packet_being_sent_);
        return transport_result::failed;
    }
    wait_io();
    return transport_result::pending;
}

void c_strm_tcp_async_conn::on_sent(uint32_t error) {
    PacketBuffer packet = std::move(packet_being_sent_);
    if (error != 0) {
        log_failed_call("put_complete()", error);
        packet.reset();
    }
    if (const auto owner = this->owner()) owner->put_complete(std::move(packet));
}

transport_result c_strm_tcp_async_conn::put_blocking(const c_strm_buffer* packet) {
    if (packet != nullptr && tls_started()) return send_encrypted(*packet);
    const Bytes bytes = packet != nullptr ? packet->packet() : MutableBytes{};
    return socket_.wsa_send(bytes) == bytes.size() ? transport_result::ok : transport_result::failed;
}

}  // namespace qv
