#include "streams/packet_queue.h"

#include <utility>

namespace qv {
namespace {

bool ends_message(const c_strm_buffer& packet) {
    return strm_pkt_flags(packet.header()).has(packet_flag::end_of_message);
}

}  // namespace

void PacketQueue::append(PacketBuffer packet) {
    packets_.append(adopt(std::move(packet)));
}

void PacketQueue::prepend(PacketBuffer packet) {
    packets_.prepend(adopt(std::move(packet)));
}

c_strm_buffer& PacketQueue::adopt(PacketBuffer packet) {
    if (ends_message(*packet)) ++message_ends_;
    return *packet.release();
}

PacketBuffer PacketQueue::pop() {
    PacketBuffer packet{node_list_pop_front(packets_), {&pool_}};
    if (packet && ends_message(*packet)) --message_ends_;
    return packet;
}

void PacketQueue::clear() {
    while (!empty()) pop().reset();
}

}  // namespace qv
