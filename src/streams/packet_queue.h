// Packets in order of arrival. It carries no lock.
#pragma once

#include <cstddef>

#include "streams/buffer/buffer.h"
#include "streams/buffer/pool.h"
#include "utils/list.h"

namespace qv {

class PacketQueue {
public:
    // The packets go back to `pool`.
    explicit PacketQueue(c_strm_buffer_pool& pool) : pool_{pool} {}
    ~PacketQueue() { clear(); }

    [[nodiscard]] bool empty() const { return packets_.empty(); }
    [[nodiscard]] bool holds_message_end() const { return message_ends_ != 0; }

    void append(PacketBuffer packet);
    void prepend(PacketBuffer packet);

    // The oldest packet, or null.
    [[nodiscard]] PacketBuffer pop();
    void clear();

private:
    c_strm_buffer& adopt(PacketBuffer packet);

    c_strm_buffer_pool& pool_;
    NodeList<c_strm_buffer> packets_;
    size_t message_ends_ = 0;
};

}  // namespace qv
