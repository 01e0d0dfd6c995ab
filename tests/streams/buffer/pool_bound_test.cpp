// What the pools hold on to once a burst of traffic is over.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "streams/buffer/pool.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using enum buffer_storage;

constexpr int64_t megabyte = 1024 * 1024;

struct Burst {
    uint16_t packet_size;
    // They take the buffers by turns, so that the buffers of a segment go to all of them, and each gives all its
    // buffers back before the next one does.
    size_t connections;
};

void lend_and_take_back(const std::vector<std::unique_ptr<c_strm_buffer_pool>>& children, int64_t room) {
    std::vector<std::vector<PacketBuffer>> on_loan(children.size());
    for (int64_t taken = 0; taken < room / children.front()->packet_size(); ++taken) {
        const size_t child = taken % children.size();
        on_loan[child].push_back(children[child]->get_buffer(heap));
    }
    for (size_t child = 0; child < children.size(); ++child) {
        on_loan[child].clear();
        children[child]->give_back();
    }
}

TEST(PoolsAfterABurst, GiveTheHeapBackAllButABoundedPart) {
    const LeakCheck leaks{&qv_checked_state};
    for (const Burst& burst : {Burst{1460, 1}, Burst{16000, 1}, Burst{1460, 8}}) {
        c_strm_buffer_pools pools{burst.packet_size};
        std::vector<std::unique_ptr<c_strm_buffer_pool>> children;
        for (size_t child = 0; child < burst.connections; ++child) {
            children.push_back(std::make_unique<c_strm_buffer_pool>(pools.default_pool(), 4));
        }
        const int64_t before = qv_checked_state.live_bytes;
        for (const int64_t room : {4 * megabyte, 12 * megabyte, 4 * megabyte}) {
            lend_and_take_back(children, room);
            const int64_t held = qv_checked_state.live_bytes - before;
            EXPECT_GT(held, 0) << burst.packet_size << " " << burst.connections << " " << room;
            EXPECT_LT(held, 3 * megabyte / 2) << burst.packet_size << " " << burst.connections << " " << room;
        }
    }
}

// A peer may keep a section that it once read mapped under its handle, so no section may go while the pools live.
TEST(PoolsAfterABurst, KeepEveryBufferInSharedStorage) {
    const LeakCheck leaks{&qv_checked_state};
    c_strm_buffer_pools pools{0};
    c_strm_buffer_pool& root = pools.default_pool();
    const int64_t handles = qv_checked_state.live_handles;
    {
        std::vector<PacketBuffer> on_loan(2000);
        for (PacketBuffer& buffer : on_loan) buffer = root.get_buffer(shared);
    }
    EXPECT_EQ(root.free_count(shared), 2000);
    EXPECT_GT(qv_checked_state.live_handles, handles);
}

}  // namespace
}  // namespace qv::test
