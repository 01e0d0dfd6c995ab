#include "utils/memory.h"

#include <cstring>
#include <span>
#include <thread>

#include <gmock/gmock.h>

#include "support/leaks.h"
#include "support/message_boxes.h"
#include "utils/fatal.h"
#include "utils/ref.h"

namespace qv {
namespace {

using test::FailingAllocation;
using test::LeakCheck;

int hook_calls = 0;
bool hook_releases = false;

bool counting_hook() {
    ++hook_calls;
    return hook_releases;
}

TEST(Memory, ResizingKeepsTheContentAndSizeZeroMeansNoBlock) {
    const LeakCheck leaks{&qv_checked_state};
    EXPECT_EQ(mem_alloc(0), nullptr);
    EXPECT_EQ(str_dup(nullptr), nullptr);
    void* block = mem_realloc(str_dup("text"), 100'000);
    EXPECT_STREQ(static_cast<char*>(block), "text");
    EXPECT_EQ(mem_realloc(block, 0), nullptr);
    EXPECT_EQ(try_alloc_array<uint64_t>(SIZE_MAX / 4), nullptr);
}

TEST(Memory, ClearsWhatItIsAskedToAndGrowsNothingWithoutStopping) {
    const LeakCheck leaks{&qv_checked_state};
    constexpr size_t size = 64;
    const MemPtr<char[]> cleared{static_cast<char*>(mem_calloc(size))};
    EXPECT_THAT(std::span(cleared.get(), size), testing::Each('\0')) << "the checked heap fills new blocks otherwise";
    const MemPtr<char[]> empty{str_dup("")};
    EXPECT_STREQ(empty.get(), "");

    const FailingAllocation failing{qv_checked_state};
    EXPECT_EQ(mem_realloc(nullptr, size), nullptr);
    EXPECT_EQ(mem_calloc(size), nullptr);
}

TEST(Memory, ASecondAttemptFollowsOnlyWhenTheHookReleasedSomething) {
    set_out_of_memory_hook(counting_hook);
    for (const bool releases : {false, true}) {
        hook_calls = 0;
        hook_releases = releases;
        qv_checked_state.attempts_to_fail = 1;
        const MemPtr<void> block{mem_try_alloc(8)};
        EXPECT_EQ(block != nullptr, releases);
        EXPECT_EQ(hook_calls, 1);
    }
    const FailingAllocation failing{qv_checked_state};
    EXPECT_EQ(try_new<int>(), nullptr);
}

template <class Action>
void showing_boxes(Action action) {
    const test::MessageBoxes boxes;
    action();
}

TEST(MemoryDeathTest, ExhaustionAndDamageStopTheProcess) {
    EXPECT_EXIT(showing_boxes([] { static_cast<void>(mem_alloc(SIZE_MAX / 2)); }), testing::ExitedWithCode(1),
                "Tarnwell Fatal Error. Out of memory");
    EXPECT_EXIT(showing_boxes([] {
                    void* block = mem_alloc(8);
                    qv_checked_state.fail_fatal_attempts = true;
                    qv_checked_state.attempts_to_fail = 1;
                    static_cast<void>(mem_realloc(block, 16));
                }),
                testing::ExitedWithCode(1), "Out of memory");
    EXPECT_EXIT(showing_boxes([] { mem_free(std::memset(mem_alloc(8), 0, 9)); }), testing::ExitedWithCode(1),
                "overrun");
    EXPECT_DEATH(showing_boxes([] { assertion_failed("%d handles", "x", 7, 3); }),
                 "Assertion Failure. 3 handles\\s+File 'x' at line #7\\s+Aborting execution");
}

TEST(Ref, ThreadsSharingAnObjectDeleteItOnce) {
    struct Counted : RefCounted {
        explicit Counted(std::atomic<int>& count) : deletions{count} {}
        ~Counted() override { ++deletions; }
        std::atomic<int>& deletions;
    };
    std::atomic<int> deletions = 0;
    {
        std::vector<std::jthread> threads;
        const Ref<Counted> object = make_ref<Counted>(deletions);
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([object] {
                for (int round = 0; round < 100'000; ++round) Ref<RefCounted>{object}.reset();
            });
        }
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

}  // namespace
}  // namespace qv
