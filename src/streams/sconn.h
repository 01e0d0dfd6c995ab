// The stream connection: items in, packets out and back, over one transport connection to one server.
//
// Threads. One request at a time writes and reads, on the "request thread"; any thread may cancel; the transport
// delivers on a thread of its choosing; the controller's thread runs the liveness step. Who comes in where:
//
//   request thread        sending, receiving and skipping, the AppConnect exchange and what it adopts, encryption
//   transport's thread    on_packet and accept_error, under the state lock; put_complete, under the put lock
//   controller's thread   check_liveness, whose liveness packet only tries the send lock: it serves every
//                         connection and must not wait behind a request that is stuck in a send
//   any thread            cancel, under the send lock; close, drop, the label and the message context
//
// What guards what:
//
//   request thread only   the packets being built, waiting to be put and being read; the pending skips; the deflate
//                         stream
//   state lock            the receive queue and its flags, the inflate stream, the AppConnect reply, the label, the
//                         close reason and the marks of the first close and the first loss, and every change of the
//                         state
//   send lock             every put, and the sending of a cancel; held while the transport sends
//   put lock              the outstanding put and the spare buffer, inside PutChannel
//   own lock              the log object's reference (SharedLog) and the trace file
//   atomic                the state, the encryption type, the flow flags, the liveness values, the message context
//
// Lock order: the link manager's lists lock or start lock, the send lock, the state lock or the put lock, a pool's.
// The transport and the notifier are never called under the state lock or the put lock; the notifier may be called
// under the send lock, when a put completes at once.
//
// Lifetime. The link manager owns the connection, and destroys it on any thread once it has been released.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "parameters/encryption_spec.h"
#include "streams/app_connect.h"
#include "streams/buffer/pool.h"
#include "streams/compression.h"
#include "streams/host.h"
#include "streams/notifier.h"
#include "streams/packet.h"
#include "streams/packet_queue.h"
#include "streams/packet_trace.h"
#include "streams/port.h"
#include "streams/put_channel.h"
#include "streams/transport_connection.h"
#include "utils/bytes.h"
#include "utils/flags.h"
#include "utils/list.h"
#include "utils/os/lock.h"
#include "utils/try_vector.h"

namespace qv {

struct a_long_value_state;
class c_strm_link_mgr;

// It only ever rises. From `closed` on nothing is sent; what arrived before is still read until the reading is cut.
enum class sconn_state : uint8_t {
    created,
    started,
    connected,  // the AppConnect reply was accepted
    closing,    // the usual state after the login: from here on a lost link is reported as a drop
    aborting,   // the disconnect request is about to be sent, so the end of the link is expected
    closed,
    error,
    released,
};

enum class stream_result : uint8_t {
    ok = 0,
    failed = 1,
    closed = 2,
    rest_pending = 3,      // the end of the message being skipped has not arrived yet
    nothing_received = 4,  // wait on the notifier and ask again
    out_of_room = 5,       // wait on the notifier and make the same call again
    cancelled = 6,         // a cancel was acknowledged, and everything before that discarded
};

enum class app_connect_result : uint8_t {
    ok = 0,
    no_buffer = 1,
    send_failed = 2,
    no_valid_reply = 3,
    already_connected = 5,
    compression_failed = 6,
};

// Whether a packet that has to be opened is scrambled even without `simple` encryption.
enum class scrambling : bool { off, on };

// What skip_message makes of a message that has been read to its very end.
enum class skip_mode : uint8_t {
    current_message,  // that is the one, so nothing more is discarded
    unread_message,   // it is done with, so the next message is discarded
};

// `data` begins with the tag, and is valid until the next receive or skip.
struct StreamItem {
    uint8_t length_byte = 0;
    Bytes data = {};
};

struct PacketInfo {
    packet_type type = packet_type::data;
    PacketFlags flags = {};
    uint16_t length = 0;
    Bytes unread = {};
};

struct LivenessStep {
    int64_t next_due = never_due;
    bool sent = false;
};

class c_strm_sconn final : public ListNode, public TransportOwner {
public:
    c_strm_sconn(c_strm_link_mgr& manager, std::unique_ptr<c_strm_conn> transport, c_strm_pconn& port, std::string name,
                 std::unique_ptr<c_strm_notifier> notifier, DebugLogClient* log);
    ~c_strm_sconn();

    // Life cycle.

    // Has the controller's thread start receiving. False when memory is exhausted.
    [[nodiscard]] bool start();
    void set_state(sconn_state state);
    [[nodiscard]] sconn_state state() const { return state_; }
    // From here on nothing is sent. What arrived before the link ended is still read, unless reading_cut().
    [[nodiscard]] bool is_closed() const { return state_ >= sconn_state::closed; }
    // The library has ended the connection itself, so nothing more is read, whatever has arrived.
    [[nodiscard]] bool reading_cut() const { return reading_cut_; }
    [[nodiscard]] stream_indicator indicator() const;

    // Enters `aborting`: the end of the link is no longer reported as a drop.
    void begin_abort();

    // Only the first call closes the transport. An abort also cuts the reading short, even behind an earlier close.
    void close(close_mode mode) override;

    // Gives up on a peer that no longer answers. What it sent before stays readable.
    void drop();

    // Hands a closed connection to the link manager. It must not be touched afterwards.
    void release();

    // Whether a released connection can be destroyed without waiting for its transport.
    [[nodiscard]] bool reapable() const;

    // Gives idle buffers back; true when the transport has work for the poll.
    bool check_work();

    // Terms, settled on the request thread while connecting.

    [[nodiscard]] app_connect_result exchange_app_connect(const AppConnect& request, AppConnect& reply);
    [[nodiscard]] bool verify_app_connect(Bytes record) const;

    // False when TLS cannot be set up, which leaves the connection without encryption: the caller must close it.
    [[nodiscard]] bool set_encryption(const c_encryption_spec& spec);

    // True at once when the encryption is not TLS.
    [[nodiscard]] bool tls_handshake();

    // Sending.

    // Writes an item's length byte and points `data` at the item_data_size(length_byte) bytes behind it, which the
    // caller fills before its next call. Sends the packet under construction first when the item does not fit.
    [[nodiscard]] stream_result reserve_item(uint8_t length_byte, uint8_t*& data, packet_type type = packet_type::data,
                                             scrambling scramble = scrambling::off);

    // The next bytes of the packet under construction, for a raw run; null when they do not fit.
    [[nodiscard]] uint8_t* reserve_raw(size_t count);

    // What is left of the packet under construction; 0 when there is none.
    [[nodiscard]] size_t send_room() const { return static_cast<size_t>(write_end_ - write_); }

    // The longest packet that is built, header included.
    [[nodiscard]] size_t send_packet_size() const;

    // Send the packet under construction; end_message sends an empty one when there is none.
    [[nodiscard]] stream_result flush();
    [[nodiscard]] stream_result end_message();

    // On any thread. False when no cancel was sent. Until it is acknowledged, finished packets are discarded.
    [[nodiscard]] bool cancel();

    // Whether a cancel threw away any packet of the message that end_message ended last, so that the server never had
    // it whole: what putting the message changed on this side is then to be undone.
    [[nodiscard]] bool last_message_discarded() const { return last_message_discarded_; }

    // Receiving. None of these waits. Once the link has ended they go on with what arrived before, in order, and
    // answer `closed` only when nothing of it is left; once the reading is cut they answer `closed` at once.

    // Steps over the next item. Fails when the item does not end inside its packet.
    [[nodiscard]] stream_result receive(StreamItem& item);

    // Steps over the raw run behind the item just received; nothing when the packet does not hold that many bytes.
    [[nodiscard]] std::optional<Bytes> receive_raw(size_t count);

    // For a reader that takes several items at once: the unread bytes of the current packet, from which it may take
    // whole items and then step over them with consume_in_place. Empty whenever receive would have to do more than
    // step over the next item: once the reading is cut, while a cancel is under way, and once the packet is read.
    [[nodiscard]] Bytes unread_in_place() const;
    void consume_in_place(size_t count);

    // Describes the current packet, after moving on to the next when it has been read to its end.
    [[nodiscard]] stream_result get_packet(PacketInfo& info);

    // Discards up to the end of a message. After `rest_pending` the next read finishes the job.
    [[nodiscard]] stream_result skip_message(skip_mode mode);

    // Whether a message has been read to its end, and whether a whole one can be read without waiting. Both are false
    // once the reading is cut.
    [[nodiscard]] bool at_message_end() const;
    [[nodiscard]] bool message_ready() const;

    // Liveness.

    void set_liveness_timeout(int16_t seconds) { liveness_timeout_ = seconds; }

    // 0 when the port has no liveness.
    [[nodiscard]] int16_t liveness_timeout() const;
    void start_liveness();

    // The step that the link manager's schedule runs. The connection may be closed or released meanwhile.
    [[nodiscard]] LivenessStep check_liveness(int64_t now);

    // False once the reading is cut, or the link has ended with nothing left to read. It drops a connection whose
    // peer process is gone, which the next check reports.
    [[nodiscard]] bool check_peer_alive();

    // From the transport.

    bool on_packet(PacketBuffer packet) override;
    void accept_error(uint32_t code) override;
    void begin_arrivals() override;
    void end_arrivals() override;
    void put_complete(PacketBuffer buffer) override;

    // Diagnostics.

    [[nodiscard]] Ref<DebugLogClient> log() const override { return log_.get(); }
    [[nodiscard]] c_strm_pktdump& trace() { return trace_; }

    // Does nothing unless the link options named a trace directory when the connection was made.
    void open_trace(std::string_view directory);

    // Notes a failed operation in the log and the trace.
    void trace_error(std::string_view label, int code);

    // Parts and properties.

    [[nodiscard]] c_strm_link_mgr& link_manager() const { return manager_; }
    [[nodiscard]] c_strm_pconn& port() const { return port_; }
    [[nodiscard]] c_strm_conn& transport() const { return *transport_; }
    [[nodiscard]] c_strm_notifier& notifier() const { return *notifier_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] uint16_t packet_size() const { return pool_.packet_size(); }

    [[nodiscard]] std::optional<std::string> label() const;
    void set_label(std::string_view label);
    [[nodiscard]] void* message_context() const { return message_context_; }
    void set_message_context(void* context) { message_context_ = context; }

    // The presentation layer's, made and freed by its hooks.
    [[nodiscard]] a_long_value_state* long_state() const { return long_state_; }
    void set_long_state(a_long_value_state* state) { long_state_ = state; }

private:
    enum class close_reason : uint8_t { none, dropped, failed, lost_after_login };

    enum class flow_flag : uint8_t {
        out_of_room = 0x01,  // a put was refused
        room_again = 0x02,
        cancel_sent = 0x04,  // and not yet acknowledged
    };

    // Whether a reader that finds nothing is going to wait for the `data` indicator.
    enum class if_empty : bool { give_up, await };

    // What a search of the received packets found.
    enum class taken : uint8_t {
        packet,      // now current
        none_yet,    // wait for more
        link_ended,  // and nothing more will come
    };

    enum class delivery : uint8_t { queued, compression_off, not_inflatable, inflate_failed };

    void settle_reason();
    bool note_loss();
    void log_loss(uint32_t code);

    [[nodiscard]] stream_result make_room(size_t size, packet_type type, scrambling scramble);
    [[nodiscard]] stream_result new_packet(packet_type type, scrambling scramble);
    [[nodiscard]] PacketSource packet_source();
    [[nodiscard]] stream_result send_packet(PacketFlags added_flags);
    [[nodiscard]] bool finish_packet(PacketFlags added_flags);
    [[nodiscard]] stream_result put_finished_packets();
    [[nodiscard]] put_result put_data_packet(PacketBuffer& packet);
    [[nodiscard]] put_result put(PacketBuffer& packet, room_notice notice);
    [[nodiscard]] PacketBuffer header_only_packet(packet_type type, PacketFlags flags);
    void forget_resolved_refusal();
    void discard_unsent();

    [[nodiscard]] bool on_data_packet(PacketBuffer packet);
    [[nodiscard]] bool on_app_connect_reply(PacketBuffer packet);
    [[nodiscard]] delivery enqueue(PacketBuffer packet);
    [[nodiscard]] stream_indicator note_arrival(PacketFlags flags);
    [[nodiscard]] stream_result prepare_to_read();
    [[nodiscard]] stream_result ensure_current_packet();
    [[nodiscard]] stream_result skip_to_message_end(skip_mode mode, if_empty reader);
    template <class Wanted>
    [[nodiscard]] taken take_packet(Wanted wanted, if_empty reader);
    template <class Wanted>
    [[nodiscard]] taken discard_received_until(Wanted wanted, if_empty reader);
    [[nodiscard]] bool anything_to_read() const;
    void hold_reader_for_tests() const;
    void cancel_before_packet_for_tests();
    void make_current(PacketBuffer packet);
    [[nodiscard]] bool current_has(packet_flag flag) const { return current_flags_.has(flag); }

    [[nodiscard]] bool send_cancel();
    void cancel_here_for_tests();
    [[nodiscard]] bool cancel_under_way();
    [[nodiscard]] stream_result wait_cancel_ack();

    [[nodiscard]] LivenessStep check_network_liveness(int64_t now);
    void send_liveness(int64_t now);
    void drop_for_dead_peer(log_sink sink);

    [[nodiscard]] app_connect_result send_app_connect(AppConnect request);
    [[nodiscard]] std::optional<Bytes> await_app_connect_reply();
    void adopt_packet_size(uint16_t size);
    [[nodiscard]] bool init_compression(uint16_t threshold);

    // Every buffer below goes back to the pool, and the transport uses the notifier, so these two come first.
    c_strm_buffer_pool pool_;
    const std::unique_ptr<c_strm_notifier> notifier_;

    c_strm_link_mgr& manager_;
    c_strm_pconn& port_;
    std::unique_ptr<c_strm_conn> transport_;
    const std::string name_;
    const bool may_trace_;
    c_strm_pktdump trace_;
    SharedLog log_;
    a_long_value_state* long_state_ = nullptr;
    std::atomic<void*> message_context_ = nullptr;

    std::atomic<sconn_state> state_ = sconn_state::created;
    std::atomic<bool> reading_cut_ = false;
    std::atomic<encryption_type> encryption_ = encryption_type::none;
    AtomicFlags<flow_flag> flow_;

    mutable CriticalSection state_lock_;
    close_reason reason_ = close_reason::none;
    bool close_called_ = false;
    bool loss_noted_ = false;
    bool reader_waits_ = false;
    bool next_begins_message_ = true;
    // While the transport delivers a batch of packets, the wake-up of a dry reader waits for its end.
    bool arrivals_held_ = false;
    bool reader_wake_held_ = false;
    PacketQueue received_{pool_};
    std::optional<TryVector<uint8_t>> app_connect_reply_;  // set once
    std::optional<std::string> label_;
    // Set once by the request thread, which may therefore read the pointer without the lock.
    std::unique_ptr<a_strm_compress_state> compression_;

    CriticalSection send_lock_;
    PutChannel put_channel_;

    uint16_t max_send_size_;
    PacketBuffer building_;
    uint8_t* write_ = nullptr;
    uint8_t* write_end_ = nullptr;
    // Compressed and scrambled, and kept here across a refusal so that they are put exactly as they are.
    PacketQueue finished_{pool_};
    // Of the message being put, and of the one ended last.
    bool message_discarded_ = false;
    bool last_message_discarded_ = false;

    PacketBuffer current_;
    PacketFlags current_flags_;
    Bytes unread_;
    // The unwanted messages whose ends have not arrived yet.
    uint32_t pending_skips_ = 0;

    // The times are the tick clock's; the time-out and the interval are in seconds.
    std::atomic<bool> liveness_on_ = false;
    std::atomic<int16_t> liveness_timeout_ = -1;
    std::atomic<int16_t> liveness_interval_ = -1;
    std::atomic<int64_t> last_receive_ = 0;
    std::atomic<int64_t> last_send_ = 0;
};

inline stream_result c_strm_sconn::reserve_item(uint8_t length_byte, uint8_t*& data, packet_type type,
                                                scrambling scramble) {
    const size_t size = 1 + item_data_size(length_byte);
    if (size >= send_room() || is_closed()) [[unlikely]] {
        if (const stream_result result = make_room(size, type, scramble); result != stream_result::ok) return result;
    }
    *write_ = length_byte;
    data = write_ + 1;
    write_ += size;
    return stream_result::ok;
}

inline uint8_t* c_strm_sconn::reserve_raw(size_t count) {
    return count <= send_room() ? std::exchange(write_, write_ + count) : nullptr;
}

inline stream_result c_strm_sconn::receive(StreamItem& item) {
    if (unread_.empty() || reading_cut() || flow_.has(flow_flag::cancel_sent)) [[unlikely]] {
        if (const stream_result result = prepare_to_read(); result != stream_result::ok) return result;
    }
    ByteReader in{unread_};
    item.length_byte = in.u8();
    item.data = in.bytes(item_data_size(item.length_byte));
    if (!in.ok()) [[unlikely]] {
        return stream_result::failed;
    }
    unread_ = in.rest();
    return stream_result::ok;
}

// The presentation layer asks before every item that it reads.
inline bool c_strm_sconn::at_message_end() const {
    return !reading_cut() && unread_.empty() && current_has(packet_flag::end_of_message);
}

inline Bytes c_strm_sconn::unread_in_place() const {
    if (reading_cut() || flow_.has(flow_flag::cancel_sent)) return {};
    return unread_;
}

inline void c_strm_sconn::consume_in_place(size_t count) {
    unread_ = unread_.subspan(std::min(count, unread_.size()));
}

inline std::optional<Bytes> c_strm_sconn::receive_raw(size_t count) {
    if (count > unread_.size()) return std::nullopt;
    return std::exchange(unread_, unread_.subspan(count)).first(count);
}

}  // namespace qv
