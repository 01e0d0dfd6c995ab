// Each side publishes its own index before it looks at the other's again. Whichever of the two is later therefore sees
// the other's move, and no wake-up is lost. That second look is only compared, never used as an index.
#include "streams/utils/ring.h"

namespace qv {

void c_strm_shm_ring::init() {
    head_.capacity = static_cast<uint32_t>(slots_.size());
    head_.read_index = 0;
    head_.write_index = 0;
}

ring_result c_strm_shm_ring::write(const ShmRingEntry& entry) {
    const uint32_t write_index = head_.write_index;
    const uint32_t read_index = head_.read_index;
    if (!inside(write_index) || !inside(read_index)) return ring_result::broken;
    if (next(write_index) == read_index) return ring_result::full;

    slots_[write_index] = entry;
    head_.write_index = next(write_index);
    return head_.read_index == write_index ? ring_result::was_empty : ring_result::ok;
}

ring_result c_strm_shm_ring::read(ShmRingEntry& entry) {
    const uint32_t read_index = head_.read_index;
    const uint32_t write_index = head_.write_index;
    if (!inside(read_index) || !inside(write_index)) return ring_result::broken;
    if (read_index == write_index) return ring_result::empty;

    entry = slots_[read_index];
    head_.read_index = next(read_index);
    return next(head_.write_index) == read_index ? ring_result::was_full : ring_result::ok;
}

}  // namespace qv
