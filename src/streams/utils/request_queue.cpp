#include "streams/utils/request_queue.h"

#include <atomic>

namespace qv {
namespace {

// The handles are the server's.
struct QueueHead {
    uint32_t reserved;
    uint32_t section;
    std::atomic<uint32_t> mutex;
    std::atomic<uint32_t> request_event;
    std::atomic<uint32_t> ready_event;
    std::atomic<uint16_t> first;  // not below the capacity while the queue is empty
    std::atomic<uint16_t> last;
    std::atomic<uint16_t> next;
    std::atomic<uint16_t> capacity;
};
static_assert(sizeof(QueueHead) == 28);

struct QueueEntry {
    c_strm_proc_key client;
    uint32_t request_section;
};
static_assert(sizeof(QueueEntry) == 12);

bool append(const SectionView& queue, const QueueEntry& entry) {
    auto& head = queue.as<QueueHead>();
    const uint16_t index = head.next;
    const uint16_t capacity = head.capacity;

    ByteWriter out{queue.bytes()};
    out.reserve(sizeof(QueueHead) + index * sizeof(QueueEntry));
    if (index >= capacity || !out.le(entry).ok()) return false;

    head.last = index;
    head.next = static_cast<uint16_t>((index + 1) % capacity);
    if (head.first >= capacity) head.first = index;
    return true;
}

}  // namespace

std::optional<c_strm_shm_request_queue> c_strm_shm_request_queue::open(const OtherProcess& server, uint32_t section) {
    c_strm_shm_request_queue queue;
    queue.view_ = SectionView{server.duplicate(section).get()};
    if (!queue.view_) return std::nullopt;

    const auto& head = queue.view_.as<QueueHead>();
    queue.mutex_ = server.duplicate(head.mutex);
    queue.request_event_ = server.duplicate(head.request_event);
    queue.ready_event_ = server.duplicate(head.ready_event);
    if (!queue.mutex_ || !queue.request_event_ || !queue.ready_event_) return std::nullopt;
    return queue;
}

wait_result c_strm_shm_request_queue::lock(uint32_t milliseconds) const {
    return wait_for_both(ready_event_.get(), mutex_.get(), milliseconds);
}

void c_strm_shm_request_queue::unlock() const {
    c_strm_inter_mutex::Release(mutex_.get());
}

bool c_strm_shm_request_queue::post(c_strm_proc_key client, uint32_t request_section) const {
    const bool posted = append(view_, {client, request_section});
    if (posted) c_strm_inter_event::Set(request_event_.get());
    unlock();
    return posted;
}

}  // namespace qv
