#include "streams/transport/shm/mailbox.h"

#include <array>
#include <cstddef>

#include "utils/memory.h"

namespace qv {
namespace {

constexpr size_t ring_capacity = 5;

struct RingArea {
    ShmRingHead head;
    std::array<ShmRingEntry, ring_capacity> slots;
    ShmRingEntry unused;

    c_strm_shm_ring ring() { return {head, slots}; }
};

struct MailboxSection {
    std::atomic<uint32_t> closed;
    RingArea to_server;
    RingArea to_client;
};
static_assert(offsetof(MailboxSection, to_server) == 4 && offsetof(MailboxSection, to_client) == 112);
static_assert(sizeof(MailboxSection) == 220);

}  // namespace

UniqueHandle ShmMailbox::create_section() {
    return c_strm_shm_mem::Create(nullptr, sizeof(MailboxSection));
}

std::unique_ptr<ShmMailbox> ShmMailbox::map(native_handle section) {
    SectionView view{section};
    return view ? try_new<ShmMailbox>(std::move(view)) : nullptr;
}

ShmMailbox::ShmMailbox(SectionView view)
    : view_{std::move(view)},
      to_server_{view_.as<MailboxSection>().to_server.ring()},
      to_client_{view_.as<MailboxSection>().to_client.ring()} {
    view_.as<MailboxSection>().closed = 0;
    to_server_.init();
    to_client_.init();
}

bool ShmMailbox::is_closed() const {
    return broken_ || view_.as<MailboxSection>().closed != 0;
}

bool ShmMailbox::close() {
    return view_.as<MailboxSection>().closed.exchange(1) == 0;
}

ring_result ShmMailbox::noted(ring_result result) {
    if (result == ring_result::broken) broken_ = true;
    return result;
}

}  // namespace qv
