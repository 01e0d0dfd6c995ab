// The registry of the threads that the library starts or has to wake.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "utils/list.h"
#include "utils/os/handle.h"
#include "utils/ref.h"

namespace qv {

// Whether a started thread's record leaves the registry when the thread ends, or stays until the registry stops.
enum class thread_keep : uint8_t { no, yes };

// One thread. Whoever holds a reference may use the record, and its handle, after the thread has ended and after the
// registry has stopped.
class ThreadRecord final : public RefCounted, public ListNode {
public:
    // Describes the calling thread.
    explicit ThreadRecord(thread_keep keep);

    [[nodiscard]] uint32_t id() const { return id_; }
    [[nodiscard]] thread_keep keep() const { return keep_; }

    // False when the system had no handles to give.
    [[nodiscard]] bool usable() const { return semaphore_ && handle_; }

private:
    friend bool thread_post(ThreadRecord& record, uint64_t word);
    friend uint64_t thread_record_wait(ThreadRecord& record);
    friend const UniqueHandle& thread_handle(const ThreadRecord& record);

    std::atomic<uint64_t> posted_word_ = 0;
    UniqueHandle semaphore_;
    UniqueHandle handle_;
    uint32_t id_;
    thread_keep keep_;
};

// Counted start and stop. The first start registers the calling thread; the last stop drops every record.
void thread_registry_init();
void thread_registry_fini();

// The calling thread's record, made and registered when it has none. While the registry is stopped nothing is
// remembered, and each call gives a new record.
[[nodiscard]] Ref<ThreadRecord> thread_current();

// Takes the calling thread out of the registry, as every started thread does when its function has returned.
void thread_detach();

struct ThreadOptions {
    // In bytes; 0 is the program's default.
    uint32_t stack_size = 0;
    thread_keep keep = thread_keep::no;
};

// Runs `function` on a new thread and returns once that thread has registered itself; null when it did not start.
// The name only tells the reader of the call which thread this is.
[[nodiscard]] Ref<ThreadRecord> thread_start(std::function<void()> function, const char* name,
                                             ThreadOptions options = {});

// Runs `start(argument)` on a new thread of the runtime library and returns that thread's id once it runs; -1 when it
// did not start, with the runtime's error number in `error` when that is given.
[[nodiscard]] int32_t thread_create_wait(void (*start)(void*), void* argument, uint32_t stack_size = 0,
                                         int* error = nullptr);

// Hands a word to the record's thread and wakes it. False when an earlier post has not been waited for yet; the
// word then replaces the earlier one.
bool thread_post(ThreadRecord& record, uint64_t word);

// Waits without limit for a post to the record, or to the calling thread, and returns its word.
uint64_t thread_record_wait(ThreadRecord& record);
uint64_t thread_wait();

// Becomes signalled when the thread ends.
[[nodiscard]] const UniqueHandle& thread_handle(const ThreadRecord& record);

// Waits for the thread to end; false when the time ran out first.
bool thread_join(const ThreadRecord& record, uint32_t timeout_ms);

}  // namespace qv
