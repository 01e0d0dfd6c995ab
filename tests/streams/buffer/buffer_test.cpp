/*
 * Checks packet buffers from the bottom up: how segments give out memory, how a buffer in shared
 * storage is read through a section handle and an offset, and how pools lend, trim and win back
 * buffers. The process plays its own peer, so a test can hold both ends of a hand-over and compare
 * them. A buffer that was handed over stays in use until its content has been copied or its peer
 * is found dead, and until then its pool neither lends it again nor trims it away. The last tests
 * add several threads and failing allocations.
 */
#include <windows.h>

#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "streams/streams_fixture.h"
#include "support/leaks.h"

namespace qv::test {
namespace {

using enum buffer_storage;

// This very process in the role of a server.
class OwnProcess final : public PeerProcess {
public:
    bool alive = true;
    int duplications = 0;

    bool is_alive() override { return alive; }

    UniqueHandle duplicate(uint32_t peer_handle) override {
        // Counted before the attempt, so a handle that cannot be duplicated counts too.
        ++duplications;
        // Starts as null, so a refused duplication gives back an empty handle and not a stray
        // value.
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), UlongToHandle(peer_handle), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return UniqueHandle{copy};
    }
};

// The buffers go back to the pool when the returned vector dies. A bare take(child, 5) lends five
// at once and returns them at the end of the statement, while the temporary in a range-for keeps
// them on loan until the loop is over.
std::vector<PacketBuffer> take(c_strm_buffer_pool& pool, size_t count, buffer_storage storage = heap) {
    std::vector<PacketBuffer> buffers(count);
    for (PacketBuffer& buffer : buffers) buffer = pool.get_buffer(storage);
    return buffers;
}

TEST(Segments, ServeFromTheNewestSegmentOfTheRightKind) {
    c_strm_buffer_segments segments;
    const auto first = c_strm_buffer::create(segments, 1460, shared);
    EXPECT_EQ(first->room().size(), 1460);
    std::vector<std::unique_ptr<c_strm_buffer>> more;
    for (uint16_t index = 1; index < 8; ++index) {
        more.push_back(c_strm_buffer::create(segments, 1460, shared));
        EXPECT_EQ(more.back()->reference().segment, first->reference().segment);
        // A buffer takes 1472 bytes, its 1460 of room and 12 more, so the one with index 2 starts
        // at 2944.
        EXPECT_EQ(more.back()->reference().offset, index * 1472);
    }
    // Eight buffers fill 8 * 1472 = 11776 bytes, and the ninth request starts a new segment. The
    // heap request then makes a newer segment of the other kind, yet the next shared one must
    // still land behind the 1472 bytes just taken.
    EXPECT_EQ(segments.allocate(1472, shared)->offset, 0);
    EXPECT_EQ(segments.allocate(8, heap)->offset, 0);
    EXPECT_EQ(segments.allocate(8, shared)->offset, 1472);

    // Each buffer on the heap has a segment of its own, so that its memory goes with it.
    const auto on_heap = c_strm_buffer::create(segments, 1460, heap);
    const auto next_on_heap = c_strm_buffer::create(segments, 1460, heap);
    EXPECT_NE(on_heap->reference().segment, next_on_heap->reference().segment);
    EXPECT_EQ(on_heap->reference().segment->size(), 1472);
    EXPECT_EQ(next_on_heap->reference().offset, 0);

    // 12288 is a multiple of 1024 already, but its segment comes out at the next one, 13312, so a
    // segment needs a little more than the request. 16008 with that extra still fits in 16384.
    EXPECT_EQ(segments.allocate(12288, shared)->segment->size(), 13312);
    EXPECT_EQ(segments.allocate(16008, shared)->segment->size(), 16384);
    EXPECT_FALSE(segments.allocate(64512, heap));
    // With the 12 extra bytes this is 65547, which 16 bits would cut to 11, so a sum that wrapped
    // would show up here as a tiny buffer.
    EXPECT_FALSE(c_strm_buffer::create(segments, 65535, heap));
    // A request for nothing succeeds, with null as its address.
    EXPECT_EQ(segments.allocate(0, heap)->address(), nullptr);
}

class RemoteBuffers : public testing::Test {
protected:
    // The members are initialised before this body runs, so the buffer is handed over first and
    // filled afterwards. The reader still sees the pattern, because both sides look at the same
    // memory.
    RemoteBuffers() {
        std::iota(theirs->room().begin(), theirs->room().end(), uint8_t{0});
        theirs->set_packet_length(100);
    }

    // Declared first and so destroyed last, after the buffers, the segments and the peer have
    // released what they hold.
    LeakCheck leaks{&qv_checked_state};
    Ref<OwnProcess> peer = make_ref<OwnProcess>();
    c_strm_buffer_segments segments;
    std::unique_ptr<c_strm_buffer> theirs = c_strm_buffer::create(segments, 1460, shared);
    a_strm_buffer_wire_ref posted = theirs->hand_to(*peer);
};

TEST_F(RemoteBuffers, AreCopiedAndHandedBack) {
    const auto ours = c_strm_buffer::create(segments, 1460, shared);
    EXPECT_TRUE(theirs->in_use());
    ASSERT_TRUE(ours->attach_remote(posted, *peer));
    EXPECT_TRUE(std::ranges::equal(ours->packet(), theirs->packet()));
    EXPECT_FALSE(theirs->in_use());
    EXPECT_FALSE(ours->in_use());

    const auto small = c_strm_buffer::create(segments, 55, heap);
    // The posted reference still works after the hand-back. The 100 bytes are cut to the 55 that
    // there is room for, and the single duplication shows that the section is kept from the first
    // attach.
    ASSERT_TRUE(small->attach_remote(posted, *peer));
    EXPECT_EQ(small->packet_length(), 55);
    EXPECT_EQ(peer->duplications, 1);
}

TEST_F(RemoteBuffers, CannotReachOutsideEitherStorage) {
    const auto ours = c_strm_buffer::create(segments, 300, heap);
    const uint32_t section = posted.section_handle;
    const MutableBytes view = peer->section(section);
    const auto end = static_cast<uint32_t>(view.size());
    view[end - 20] = 16;  // one byte more than follows its prefix

    // The offsets run from just inside the section over its exact end to the largest value, which
    // would wrap if anything were added to it in 32 bits.
    for (const uint32_t offset : {end - 20, end - 4, end, 0xFFFF'FFFF}) {
        EXPECT_FALSE(ours->attach_remote({section, offset}, *peer)) << offset;
    }
    EXPECT_FALSE(ours->attach_remote({0xFFF0, 0}, *peer));
    // The argument is where the packet begins. From 297 on, only 3 of our 300 bytes would be left,
    // which is refused. 296 leaves 4, which is accepted below with the length cut to 300 - 296 =
    // 4.
    theirs->reset(297);
    EXPECT_FALSE(ours->attach_remote(posted, *peer));
    EXPECT_EQ(ours->packet_length(), 0);

    // The sum of these two wraps around in 16 bits.
    theirs->reset(296);
    theirs->set_packet_length(65535);
    ASSERT_TRUE(ours->attach_remote(posted, *peer));
    EXPECT_EQ(ours->packet_length(), 4);
}

TEST(Pools, AreFoundOrMadeBySize) {
    c_strm_buffer_pools pools{0};
    EXPECT_EQ(&pools.pool_for_size(1460), &pools.default_pool());
    c_strm_buffer_pool& large = pools.pool_for_size(4096);
    EXPECT_EQ(pools.pool_for_size(1000).packet_size(), 1000);
    // The pool of 4096 is the only one so far that can hold 2000, so no new one is made. The exact
    // request then makes one of 2000, and from there on 1500 gets that one and not 4096: the
    // smallest that suffices wins.
    EXPECT_EQ(&pools.pool_for_size(2000, c_strm_buffer_pools::size_match::or_larger), &large);
    EXPECT_EQ(pools.pool_for_size(2000).packet_size(), 2000);
    EXPECT_EQ(pools.pool_for_size(1500, c_strm_buffer_pools::size_match::or_larger).packet_size(), 2000);
}

TEST(Pools, AChildKeepsAFewBuffersAndOnlyOfItsOwnSize) {
    const LeakCheck leaks{&qv_checked_state};
    c_strm_buffer_pools pools{0};
    c_strm_buffer_pool& root = pools.default_pool();
    c_strm_buffer_pool child{root, 4};
    take(child, 5);
    // Ten buffers exist after a take of five: the child keeps its limit of 4, and the other 6 are
    // in the root.
    EXPECT_EQ(child.free_count(heap), 4);
    EXPECT_EQ(root.free_count(heap), 6);

    // The loan leaves 3 in the child. The change of size sends those to the root, 6 + 3 = 9, and
    // the lent one, which no longer has the child's size, follows as the tenth.
    PacketBuffer on_loan = child.get_buffer(heap);
    child.change_packet_size(4096);
    on_loan.reset();
    EXPECT_EQ(root.free_count(heap), 10);
    EXPECT_EQ(child.get_buffer(heap)->room().size(), 4096);
}

TEST(Pools, TrimmingDeletesHalfButNothingThatAPeerHolds) {
    const Ref<OwnProcess> peer = make_ref<OwnProcess>();
    c_strm_buffer_pools pools{0};
    c_strm_buffer_pool& pool = pools.default_pool();
    for (const PacketBuffer& buffer : take(pool, 10, shared)) static_cast<void>(buffer->hand_to(*peer));
    // All ten are back in the pool but still in use by the peer, so there is nothing to delete.
    EXPECT_FALSE(pools.trim());

    const auto on_loan = take(pool, 3);
    EXPECT_TRUE(pools.trim());
    EXPECT_EQ(pool.free_count(heap), 4);
    EXPECT_EQ(pool.free_count(shared), 10);
}

TEST(Pools, WinBackTheBuffersOfADeadPeerInEveryPoolBeforeItIsForgotten) {
    // Member functions of a local class cannot use the local variables of the test, so the hook is
    // static.
    static std::function<void()> on_reap;
    struct Table final : PeerProcessTable {
        void reap() override { on_reap(); }
    };
    const Ref<OwnProcess> peer = make_ref<OwnProcess>();
    c_strm_buffer_pools pools{0};
    c_strm_buffer_pool& later = pools.pool_for_size(4096);
    c_strm_buffer_pool child{pools.default_pool(), 4};
    const auto create = []() -> std::unique_ptr<PeerProcessTable> { return std::make_unique<Table>(); };
    EXPECT_EQ(child.peer_table(create), pools.default_pool().peer_table(create));

    PacketBuffer loan = later.get_buffer(shared);
    static_cast<void>(loan->hand_to(*peer));
    const c_strm_buffer* held = loan.get();
    // The pool has the buffer again and keeps it, so the raw pointer can still be asked about its
    // state.
    loan.reset();
    for (const PacketBuffer& buffer : take(later, 10, shared)) EXPECT_NE(buffer.get(), held);

    std::vector<bool> in_use_at_reap;
    // Notes the state at the moment of reaping. The first pass finds the peer alive and leaves the
    // buffer in use. In the second the buffer must be free before the table forgets the peer.
    on_reap = [&] { in_use_at_reap.push_back(held->in_use()); };
    pools.reclaim_pools();
    peer->alive = false;
    pools.reclaim_pools();
    EXPECT_THAT(in_use_at_reap, testing::ElementsAre(true, false));
}

TEST(Pools, NeverLendOneBufferToTwoThreads) {
    c_strm_buffer_pools pools{0};
    c_strm_buffer_pool child{pools.default_pool(), 4};
    // Declared after the pools, so the threads are joined before the pools go.
    std::vector<std::jthread> threads;
    for (uint16_t mark = 1; mark <= 4; ++mark) {
        threads.emplace_back([&, mark] {
            for (int round = 0; round < 2000; ++round) {
                // Six is more than the four that the child keeps, so buffers also pass through the
                // root.
                const auto buffers = take(child, 6);
                for (const PacketBuffer& buffer : buffers) buffer->set_packet_length(mark);
                if (round % 100 == 0) child.change_packet_size(round % 200 == 0 ? 2000 : 1460);
                // A buffer lent twice could carry the mark of another thread here.
                for (const PacketBuffer& buffer : buffers) ASSERT_EQ(buffer->packet_length(), mark);
            }
        });
    }
}

using PoolExhaustion = StreamsTest;

TEST_F(PoolExhaustion, IsLoggedOnceAndFailsOnlyThatItem) {
    auto [connection, link] = streams.open();
    take_log();
    // Far more failures than one attempt, so that a retry within the put would fail as well.
    qv_checked_state.attempts_to_fail = 1000;
    EXPECT_EQ(put_item(connection, 1, 0), stream_result::failed);
    qv_checked_state.attempts_to_fail = 0;
    EXPECT_THAT(take_log(), testing::ElementsAre("all:" + line(msg::no_packet_buffer)));
    EXPECT_EQ(put_item(connection, 1, 0), stream_result::ok);
}

}  // namespace
}  // namespace qv::test
