#include "utils/os/thread.h"

#include <cerrno>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/leaks.h"
#include "support/message_boxes.h"
#include "utils/os/event.h"
#include "utils/os/process.h"
#include "utils/os/recursive_mutex.h"

namespace qv {
namespace {

class Threads : public testing::Test {
protected:
    void SetUp() override { thread_registry_init(); }
    void TearDown() override { thread_registry_fini(); }

    test::LeakCheck leaks{&qv_checked_state};
};

TEST_F(Threads, HandWordsToEachOther) {
    const Ref<ThreadRecord> starter = thread_current();
    const auto worker = thread_start([&] { thread_post(*starter, thread_wait() + os_thread_id()); }, "Worker");
    ASSERT_TRUE(worker);
    EXPECT_FALSE(thread_join(*worker, 0));
    EXPECT_TRUE(thread_post(*worker, 1000));
    EXPECT_EQ(thread_wait(), 1000 + worker->id());
    EXPECT_TRUE(thread_join(*worker, wait_forever));
}

TEST_F(Threads, KeepOnlyTheLastWordOfTwoPosts) {
    EXPECT_TRUE(thread_post(*thread_current(), 1));
    EXPECT_FALSE(thread_post(*thread_current(), 2));
    EXPECT_EQ(thread_wait(), 2U);
}

TEST_F(Threads, LeaveTheRegistryWhenTheyEndUnlessKept) {
    const int64_t handles = qv_checked_state.live_handles;
    for (const thread_keep keep : {thread_keep::no, thread_keep::yes}) {
        auto worker = thread_start([] {}, "Worker", {.stack_size = 3000, .keep = keep});
        ASSERT_TRUE(thread_join(*worker, wait_forever));
        EXPECT_TRUE(thread_join(*worker, 0)) << "the handle must outlive the thread's record in the registry";
        worker.reset();
        EXPECT_EQ(qv_checked_state.live_handles > handles, keep == thread_keep::yes);
    }
}

TEST_F(Threads, OfTheApplicationDoNotPileUpOnceTheyHaveEnded) {
    constexpr int jobs = 200;
    const Ref<ThreadRecord> living = thread_current();
    const int64_t handles = qv_checked_state.live_handles;
    for (int job = 0; job < jobs; ++job) {
        Ref<ThreadRecord> record;
        std::thread{[&] { record = thread_current(); }}.join();
        ASSERT_TRUE(thread_join(*record, wait_forever));
    }
    EXPECT_LT(qv_checked_state.live_handles - handles, jobs / 4);
    EXPECT_EQ(thread_current(), living);
}

TEST_F(Threads, AreRememberedUntilTheLastStop) {
    const Ref<ThreadRecord> first = thread_current();
    thread_registry_init();
    thread_registry_fini();
    EXPECT_EQ(thread_current(), first);
    thread_registry_fini();
    thread_registry_init();
    EXPECT_NE(thread_current(), first);
}

TEST_F(Threads, MayOutliveTheRegistry) {
    for (int round = 0; round < 50; ++round) {
        const Event may_end;
        const auto worker = thread_start([&] { static_cast<void>(may_end.wait(wait_forever)); }, "Worker");
        may_end.set();
        thread_registry_fini();
        thread_registry_init();
        ASSERT_TRUE(thread_join(*worker, wait_forever));
    }
}

TEST_F(Threads, ReportTheirIdOnceTheyRun) {
    struct Report {
        Event ran;
        uint32_t id = 0;
    } report;
    const int32_t id = thread_create_wait(
        [](void* argument) {
            auto& to = *static_cast<Report*>(argument);
            to.id = os_thread_id();
            to.ran.set();
        },
        &report);
    ASSERT_NE(id, -1);
    ASSERT_EQ(report.ran.wait(wait_forever), wait_result::signalled);
    EXPECT_EQ(static_cast<uint32_t>(id), report.id);
}

TEST_F(Threads, AreNullWhenTheSystemRefuses) {
    const auto must_not_run = [] { ADD_FAILURE() << "the function ran"; };
    uintptr_t (*refuse)() = [] {
        errno = EAGAIN;
        return uintptr_t{0};
    };
    test::replace_import(nullptr, "_beginthreadex", reinterpret_cast<void*>(refuse));
    EXPECT_FALSE(thread_start(must_not_run, "Worker"));

    int error = 0;
    EXPECT_EQ(thread_create_wait([](void*) { ADD_FAILURE() << "the function ran"; }, nullptr, 0, &error), -1);
    EXPECT_EQ(error, EAGAIN);
}

TEST_F(Threads, AreKeptApartByARecursiveMutex) {
    RecursiveMutex mutex;
    int count = 0;
    const auto count_up = [&] {
        for (int round = 0; round < 200; ++round) {
            const Locked outer{mutex};
            const int before = count;
            Locked{mutex}.release();
            std::this_thread::yield();
            count = before + 1;
        }
    };
    const auto worker = thread_start(count_up, "Worker");
    count_up();
    ASSERT_TRUE(thread_join(*worker, wait_forever));
    EXPECT_EQ(count, 400);
}

}  // namespace
}  // namespace qv
