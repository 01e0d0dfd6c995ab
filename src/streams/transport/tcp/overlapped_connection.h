#pragma once

#include <array>
#include <optional>

#include "streams/transport/tcp/connection_base.h"
#include "streams/transport/tcp/overlapped_operation.h"
#include "utils/memory.h"
#include "utils/ref.h"

namespace qv {

// The connection for socket libraries of version 2 and later. One receive is posted at all times, and completes on the
// thread that called receive(). What the socket does not take of a put is sent overlapped, and completes on the thread
// of that put. It delivers packets of every type, and reports an orderly close as a reset.
class c_strm_tcp_async_conn final : public c_strm_tcp_conn_base {
public:
    c_strm_tcp_async_conn(const TcpOperation& operation, c_net_socket socket, const c_net_addr& peer);

    // Waits at most a second for completions; one that comes later finds nothing to do.
    ~c_strm_tcp_async_conn() override;

    [[nodiscard]] bool prepare() override { return receiving_ != nullptr; }
    transport_result receive() override;
    [[nodiscard]] transport_result put(PacketBuffer& packet) override;
    transport_result put_blocking(const c_strm_buffer* packet) override;
    [[nodiscard]] std::optional<size_t> write_raw(Bytes bytes) override { return socket_.wsa_send(bytes); }
    [[nodiscard]] bool is_closed() const override;
    void wait_io() override;

private:
    // Each completion costs calls of the system and a wake-up of the reader, so a read takes what a long reply
    // brings in one go.
    static constexpr size_t overlapped_read_size = 4 * read_size;
    static constexpr size_t largest_read_size = 4 * overlapped_read_size;
    // Once a run of reads has brought this much, the reader is woken for it.
    static constexpr size_t most_held_back = 2 * largest_read_size;

    // The system writes into memory that lives as long as the transfer, never into a pool's. A read that fills its
    // room inside a message is followed by one with twice the room, up to the largest, so that a long reply wakes the
    // reader a few times rather than once for each usual room; the first that does not fill it, or that ends a
    // message, goes back to the usual room and gives the larger one back, so that a connection between replies holds
    // no more than that.
    class ReceiveOperation final : public OverlappedOperation {
    public:
        using OverlappedOperation::OverlappedOperation;

        // For the next read, and then what it filled. Only between two reads does it change.
        [[nodiscard]] MutableBytes room() {
            return larger_ ? MutableBytes{larger_.get(), larger_size_} : MutableBytes{usual_};
        }

        // Between two reads, or once they have ended: the next room is larger or the usual one. Without memory for a
        // larger room, the usual one serves.
        void size_next_read(bool grow);

    private:
        std::array<uint8_t, overlapped_read_size> usual_;
        MemPtr<uint8_t[]> larger_;
        size_t larger_size_ = 0;
    };

    [[nodiscard]] bool deliver(PacketBuffer packet) override;
    void log_malformed_stream(std::string_view peer, const FramingFault& fault) const override;
    void interrupt_receiving() override;

    // True when the read finished at once, so that its completion runs as soon as this thread next waits alertably:
    // on the controller's thread, right after the completion that posted it.
    bool post_receive();
    void on_received(uint32_t error, size_t count);
    void end_receiving(uint32_t error);
    // Ends the hold on the reader's wake, and so the run of reads that it spans.
    void wake_reader();

    [[nodiscard]] transport_result send_rest(PacketBuffer& packet, size_t sent);
    void on_sent(uint32_t error);

    void await_completions();

    Ref<ReceiveOperation> receiving_;  // null when there was no memory for it
    // On the receiving thread: what the reads of the current run have brought since the reader was last woken.
    size_t held_back_ = 0;
    Ref<OverlappedOperation> sending_;
    PacketBuffer packet_being_sent_;
};

}  // namespace qv
