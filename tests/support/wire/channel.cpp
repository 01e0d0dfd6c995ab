/*
 * Turns items into packets and packets back into messages, with one zlib stream for each
 * direction. Each stream runs on from packet to packet, so both ends must handle deflated packets
 * in the same order and restart at the same points: at a cancel or its acknowledgement, and when a
 * long packet goes out plain. send_lock_ keeps compressing and sending together, while the
 * inflater belongs to the receiving thread alone.
 */
#include "support/wire/channel.h"

namespace qv::test {
namespace {

constexpr int window_bits = 12;
constexpr int memory_level = 5;
constexpr size_t default_threshold = 120;

}  // namespace

Channel::Channel(std::unique_ptr<Link> link) : link_{std::move(link)} {
    deflateInit2(&deflater_, Z_BEST_SPEED, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY);
    inflateInit2(&inflater_, window_bits);
}

Channel::~Channel() {
    deflateEnd(&deflater_);
    inflateEnd(&inflater_);
}

bool Channel::reaches_threshold(size_t packet_size) const {
    // A threshold of zero in the terms stands for the default, so packets of 120 bytes or more
    // qualify.
    const size_t threshold = terms_.compression_threshold != 0 ? terms_.compression_threshold : default_threshold;
    return compressing() && packet_size >= threshold;
}

bool Channel::inflate_onto(ByteString& message, ByteString& body) {
    inflater_.next_in = body.data();
    inflater_.avail_in = static_cast<uInt>(body.size());
    do {
        uint8_t block[16384];
        inflater_.next_out = block;
        inflater_.avail_out = sizeof block;
        const int result = inflate(&inflater_, Z_PARTIAL_FLUSH);
        // Z_BUF_ERROR is no failure here: if a body inflates to exactly 16384 bytes, the first
        // round fills the block and the second finds nothing left to do.
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
        message.insert(message.end(), block, inflater_.next_out);
    } while (inflater_.avail_out == 0);
    return true;
}

Incoming Channel::receive() {
    Incoming incoming;
    while (std::optional<ByteString> bytes = link_->receive()) {
        Packet packet = decode_packet(*bytes);
        switch (packet.kind) {
            case packet_kind::liveness: continue;
            case packet_kind::app_connect: return {Incoming::app_connect, packet.body, {*bytes}};
            case packet_kind::discovery: return {Incoming::probe, packet.body, {*bytes}};
            // The part of a message gathered so far is dropped, and the next deflated packet must
            // begin a new stream.
            case packet_kind::cancel: inflateReset(&inflater_); return {Incoming::cancel, {}, {*bytes}};
        }
        if ((packet.flags & packet_bit::deflated) != 0) {
            // A body that does not inflate leaves the loop, so the caller sees the connection as
            // closed.
            if (!inflate_onto(incoming.bytes, packet.body)) break;
        } else {
            // A long packet comes plain only when its sender gave its stream up.
            if (reaches_threshold(bytes->size())) inflateReset(&inflater_);
            incoming.bytes.insert(incoming.bytes.end(), packet.body.begin(), packet.body.end());
        }
        incoming.packets.push_back(std::move(*bytes));
        if ((packet.flags & packet_bit::last) != 0) {
            incoming.kind = Incoming::message;
            return incoming;
        }
    }
    return {};
}

void Channel::agree(const Terms& terms) {
    const std::lock_guard guard{send_lock_};
    // The terms are in force before the client can react to them, and the lock keeps other packets
    // from slipping in between.
    terms_ = terms;
    link_->send(encode_packet(terms.encode()));
}

bool Channel::deflate_body(ByteString& body) {
    ByteString deflated(terms_.packet_size - short_header_size);
    deflater_.next_in = body.data();
    deflater_.avail_in = static_cast<uInt>(body.size());
    deflater_.next_out = deflated.data();
    deflater_.avail_out = static_cast<uInt>(deflated.size());
    // A full buffer may mean that output is still pending. The stream is then reset and the body
    // stays as it was; since it reached the threshold, the receiver knows from the long plain
    // packet to reset too.
    if (deflate(&deflater_, Z_PARTIAL_FLUSH) != Z_OK || deflater_.avail_out == 0) {
        deflateReset(&deflater_);
        return false;
    }
    body.assign(deflated.data(), deflater_.next_out);
    return true;
}

bool Channel::send_data(ByteString body, uint8_t flags) {
    const std::lock_guard guard{send_lock_};
    if ((flags & packet_bit::cancel_acknowledged) != 0) deflateReset(&deflater_);
    if (!body.empty() && reaches_threshold(short_header_size + body.size()) && deflate_body(body)) {
        flags |= packet_bit::deflated;
    }
    // The flags must be complete before encode_packet(), because the scrambling key is derived
    // from them.
    if (terms_.encryption == Terms::simple) flags |= packet_bit::scrambled;
    return link_->send(encode_packet({packet_kind::data, flags, std::move(body)}));
}

bool Channel::send(const Items& items, bool last) {
    const ByteString& bytes = items.bytes();
    const size_t room = terms_.packet_size - short_header_size;
    size_t start = 0;
    while (bytes.size() - start > room) {
        // Packets are cut between items, and at least one item is taken so that the loop advances.
        // With room for 100 bytes, items of 60, 30 and 40 bytes travel as packets of 90 and 40.
        size_t stop = start + item_size(bytes, start);
        while (stop < bytes.size() && stop + item_size(bytes, stop) - start <= room) stop += item_size(bytes, stop);
        // Only an oversized last item gets here; it goes out below, where `last` is applied.
        if (stop >= bytes.size()) break;
        if (!send_data({bytes.begin() + start, bytes.begin() + stop}, 0)) return false;
        start = stop;
    }
    return send_data({bytes.begin() + start, bytes.end()}, last ? packet_bit::last : 0);
}

void Channel::acknowledge_cancel() {
    send_data({}, packet_bit::last | packet_bit::cancel_acknowledged);
}

void Channel::send_liveness() {
    const std::lock_guard guard{send_lock_};
    link_->send(encode_packet({packet_kind::liveness}));
}

}  // namespace qv::test
