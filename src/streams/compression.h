// Compression of a connection's data packets: one deflate stream for all that is sent and one inflate stream for all
// that is received, each flushed at every packet, so that the dictionary carries over.
//
// The two directions share nothing. Each needs a lock, or a single thread, of its own; a reset touches both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "streams/buffer/pool.h"
#include "streams/packet_queue.h"
#include "utils/bytes.h"
#include "utils/memory.h"

struct z_stream_s;

namespace qv {

class a_strm_compress_state {
public:
    // Packets are sent up to `send_size` long and received up to the size of the source's buffers. Those shorter than
    // the threshold, for which 0 means the default, travel as they are. Null when memory is exhausted.
    [[nodiscard]] static std::unique_ptr<a_strm_compress_state> create(const PacketSource& source, size_t send_size,
                                                                       uint16_t threshold);

    // Appends what is to be sent for a finished data packet: nothing, when its output is held back to share a packet
    // with that of the next, or one or two packets. False when a buffer could not be had.
    [[nodiscard]] bool compress(PacketBuffer packet, PacketQueue& out);

    // Appends the plain packets of a deflated one, cut between items. False when it is damaged or buffers run out.
    [[nodiscard]] bool decompress(PacketBuffer packet, PacketQueue& out);

    // To be told of each data packet that arrives plain.
    void on_plain_packet(size_t length);

    // Starts both streams afresh and forgets what was held back.
    void reset_compression();

private:
    struct EndStream {
        int (*end)(z_stream_s*);
        void operator()(z_stream_s* stream) const;
    };
    using Stream = std::unique_ptr<z_stream_s, EndStream>;

    a_strm_compress_state(const PacketSource& source, size_t send_size, uint16_t threshold);

    [[nodiscard]] bool travels_plain(const c_strm_buffer& packet) const;
    [[nodiscard]] std::optional<size_t> deflate_behind_held(Bytes body);
    [[nodiscard]] bool send_plain(PacketBuffer packet, PacketQueue& out);
    [[nodiscard]] bool worth_topping_up() const;
    [[nodiscard]] bool send_held(PacketBuffer buffer, PacketFlags flags, PacketQueue& out);

    const PacketSource source_;
    const uint16_t threshold_;

    const size_t send_room_;  // for a body
    Stream deflater_;
    MemPtr<uint8_t[]> deflated_;
    size_t held_ = 0;  // bytes at the start of `deflated_` that are still to be sent
    size_t ratio_;     // the running estimate of output to input

    const size_t receive_room_;  // for a body
    Stream inflater_;
    MemPtr<uint8_t[]> inflated_;
};

}  // namespace qv
