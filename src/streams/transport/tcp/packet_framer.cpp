#include "streams/transport/tcp/packet_framer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "utils/number_text.h"

namespace qv {
namespace {

bool may_come_first(packet_type type) {
    // This type has no name here: the stream connection decides what becomes of it.
    constexpr packet_type other_opening{2};
    return type == packet_type::app_connect || type == other_opening || type == packet_type::discovery;
}

}  // namespace

std::string FramingFault::detail() const {
    std::string text = why == reason::first_packet_type ? "t=" : "p=";
    text += uint32_to_text(value).view();
    if (why == reason::beyond_packet_size) text.append(",m=").append(uint32_to_text(packet_size).view());
    return text;
}

PacketBuffer PacketFramer::next_packet(ByteReader& input, c_strm_buffer_pool& pool) {
    if (!fault_ && !packet_ && fill(header_, input)) fault_ = begin_packet(pool);
    if (!packet_ || !fill(packet_->packet(), input)) return nullptr;
    received_ = 0;
    return std::move(packet_);
}

void PacketFramer::discard() {
    packet_.reset();
    received_ = 0;
}

bool PacketFramer::fill(MutableBytes target, ByteReader& input) {
    const MutableBytes missing = target.subspan(received_);
    const Bytes taken = input.bytes(std::min(missing.size(), input.remaining()));
    // Every byte of a reply passes here; the compiler makes a loop of single bytes of a range copy.
    if (!taken.empty()) std::memcpy(missing.data(), taken.data(), taken.size());
    received_ += taken.size();
    return received_ == target.size();
}

std::optional<FramingFault> PacketFramer::begin_packet(c_strm_buffer_pool& pool) {
    using enum FramingFault::reason;
    const packet_type type = strm_pkt_type(header_.data());
    if (!std::exchange(first_packet_seen_, true) && !may_come_first(type)) {
        return FramingFault{first_packet_type, to_underlying(type)};
    }
    const uint16_t length = strm_pkt_length(header_.data());
    if (length < short_header_size || length > max_packet_size) return FramingFault{impossible_length, length};

    PacketBuffer buffer = pool.get_buffer(buffer_storage::heap);
    if (!buffer) return FramingFault{no_buffer, length};
    if (length > buffer->room().size()) return FramingFault{beyond_packet_size, length, buffer->packet_size()};

    std::ranges::copy(header_, buffer->header());
    buffer->set_packet_length(length);
    packet_ = std::move(buffer);
    return std::nullopt;
}

}  // namespace qv
