#include "streams/compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace qv {
namespace {

constexpr uint16_t default_threshold = 120;
constexpr int window_bits = 12;
constexpr int memory_level = 5;

// The ratio is in ten-thousandths, and each packet makes up a hundredth of it.
constexpr size_t ratio_unit = 10000;
constexpr size_t ratio_packets = 100;

// Of the packets that one packet is turned into, only the last may carry these.
constexpr PacketFlags final_flags{packet_flag::end_of_message, packet_flag::cancel_acknowledged};

// A record on which both deflateEnd and inflateEnd are harmless until it has been set up.
z_stream* new_stream() {
    std::unique_ptr<z_stream> stream = try_new<z_stream>();
    if (!stream) return nullptr;
    stream->zalloc = [](void*, uInt count, uInt size) { return mem_try_alloc(size_t{count} * size); };
    stream->zfree = mem_free_callback;
    return stream.release();
}

void set_input(z_stream& stream, Bytes input) {
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(input.size());
}

void set_output(z_stream& stream, uint8_t* output, size_t size) {
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(size);
}

// Makes a data packet of `body` and queues it. False when there is no buffer, or it is too small.
bool queue_packet(PacketBuffer buffer, PacketFlags flags, Bytes body, PacketQueue& out) {
    if (!buffer || buffer->room().size() < short_header_size + body.size()) return false;
    uint8_t* body_start = strm_pkt_begin(buffer->header(), packet_type::data, flags);
    buffer->finish_packet(std::ranges::copy(body, body_start).out);
    out.append(std::move(buffer));
    return true;
}

// The whole items at the start of `bytes`, each with its raw run.
Bytes whole_items(Bytes bytes) {
    ByteReader in{bytes};
    size_t whole = 0;
    while (in.ok()) {
        whole = bytes.size() - in.remaining();
        ByteReader item{in.bytes(item_data_size(in.u8()))};
        if (item.u8() == raw_run_tag) in.skip(item.le_u16());
    }
    return bytes.first(whole);
}

}  // namespace

void a_strm_compress_state::EndStream::operator()(z_stream_s* stream) const {
    end(stream);
    delete stream;
}

// Each direction has room for one byte more than a packet takes: filling that shows that the output does not fit.
a_strm_compress_state::a_strm_compress_state(const PacketSource& source, size_t send_size, uint16_t threshold)
    : source_{source},
      threshold_{threshold != 0 ? threshold : default_threshold},
      send_room_{send_size - short_header_size},
      deflater_{new_stream(), {deflateEnd}},
      deflated_{try_alloc_array<uint8_t>(2 * send_room_ + 1)},
      ratio_{ratio_unit / 2},
      receive_room_{source.pool.packet_size() - source.header_offset - short_header_size},
      inflater_{new_stream(), {inflateEnd}},
      inflated_{try_alloc_array<uint8_t>(receive_room_ + 1)} {}

std::unique_ptr<a_strm_compress_state> a_strm_compress_state::create(const PacketSource& source, size_t send_size,
                                                                     uint16_t threshold) {
    std::unique_ptr<a_strm_compress_state> state{new (std::nothrow)
                                                     a_strm_compress_state{source, send_size, threshold}};
    const bool ready = state && state->deflater_ && state->deflated_ && state->inflater_ && state->inflated_ &&
                       deflateInit2(state->deflater_.get(), Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, memory_level,
                                    Z_DEFAULT_STRATEGY) == Z_OK &&
                       inflateInit2(state->inflater_.get(), window_bits) == Z_OK;
    return ready ? std::move(state) : nullptr;
}

bool a_strm_compress_state::compress(PacketBuffer packet, PacketQueue& out) {
    if (travels_plain(*packet)) return send_plain(std::move(packet), out);

    const PacketFlags flags = strm_pkt_flags(packet->header());
    const Bytes body = strm_pkt_body(packet->packet());
    const std::optional<size_t> output = deflate_behind_held(body);
    if (!output) {
        deflateReset(deflater_.get());
        return send_plain(std::move(packet), out);
    }

    const bool more_follows = !flags.has(packet_flag::end_of_message);
    if (more_follows && !body.empty()) {
        ratio_ = ratio_ * (ratio_packets - 1) / ratio_packets + *output * (ratio_unit / ratio_packets) / body.size();
    }
    if (held_ + *output > send_room_) {
        const uint8_t* newer = &deflated_[held_];
        if (!send_held(std::exchange(packet, nullptr), flags.without(final_flags), out)) return false;
        std::memmove(deflated_.get(), newer, *output);
    }
    held_ += *output;
    if (more_follows && worth_topping_up()) return true;
    return send_held(packet ? std::move(packet) : source_.get(), flags, out);
}

// A short packet joins output that is held back, unless it might not fit. Giving up on a packet resets the deflate
// stream, and the peer follows suit only when the packet reaches the threshold.
bool a_strm_compress_state::travels_plain(const c_strm_buffer& packet) const {
    if (packet.packet_length() >= threshold_) return false;
    return held_ == 0 || deflateBound(deflater_.get(), packet.packet_length()) > send_room_;
}

// The size of the output; nothing when it does not fit in a packet.
std::optional<size_t> a_strm_compress_state::deflate_behind_held(Bytes body) {
    // A second flush without input in between would count as an error.
    if (body.empty() && held_ != 0) return 0;
    set_input(*deflater_, body);
    set_output(*deflater_, &deflated_[held_], send_room_ + 1);
    if (deflate(deflater_.get(), Z_PARTIAL_FLUSH) != Z_OK || deflater_->avail_out == 0) return std::nullopt;
    return send_room_ + 1 - deflater_->avail_out;
}

bool a_strm_compress_state::send_plain(PacketBuffer packet, PacketQueue& out) {
    const PacketFlags flags = strm_pkt_flags(packet->header());
    if (held_ != 0 && !send_held(source_.get(), flags.without(final_flags), out)) return false;
    out.append(std::move(packet));
    return true;
}

// Whether there is still room for what half a packet is expected to come to.
bool a_strm_compress_state::worth_topping_up() const {
    return send_room_ - held_ >= send_room_ / 2 * ratio_ / ratio_unit;
}

bool a_strm_compress_state::send_held(PacketBuffer buffer, PacketFlags flags, PacketQueue& out) {
    const Bytes held{deflated_.get(), std::exchange(held_, 0)};
    return queue_packet(std::move(buffer), flags | packet_flag::deflated, held, out);
}

bool a_strm_compress_state::decompress(PacketBuffer packet, PacketQueue& out) {
    const PacketFlags flags = strm_pkt_flags(packet->header()).without(packet_flag::deflated);
    set_input(*inflater_, strm_pkt_body(packet->packet()));

    size_t carried = 0;
    for (;;) {
        set_output(*inflater_, &inflated_[carried], receive_room_ + 1 - carried);
        const int status = inflate(inflater_.get(), Z_PARTIAL_FLUSH);
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
        const Bytes plain{inflated_.get(), receive_room_ + 1 - inflater_->avail_out};

        if (plain.size() <= receive_room_) {
            // The received buffer may date from before the packet size was raised.
            if (packet->room().size() < short_header_size + plain.size()) packet = source_.get();
            return queue_packet(std::move(packet), flags, plain, out);
        }

        const Bytes items = whole_items(plain.first(receive_room_));
        if (items.empty() || !queue_packet(source_.get(), flags.without(final_flags), items, out)) return false;
        carried = plain.size() - items.size();
        std::memmove(inflated_.get(), &inflated_[items.size()], carried);
    }
}

// The peer sends such a packet only when it did not compress, and has then reset its deflate stream.
void a_strm_compress_state::on_plain_packet(size_t length) {
    if (length >= threshold_) inflateReset(inflater_.get());
}

void a_strm_compress_state::reset_compression() {
    deflateReset(deflater_.get());
    inflateReset(inflater_.get());
    held_ = 0;
}

}  // namespace qv
