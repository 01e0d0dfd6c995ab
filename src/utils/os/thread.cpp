#include "utils/os/thread.h"

#include <windows.h>

#include <process.h>

#include <bit>
#include <cerrno>

#include "utils/os/event.h"
#include "utils/os/lock.h"

namespace qv {
namespace {

constexpr int32_t thread_not_started = -1;

// Holds one reference to each record. Its lock lives from load to unload, and guards the storage slot too, because a
// started thread may still be ending while the registry stops.
class ThreadRegistry {
public:
    void start() {
        const Locked guard{lock_};
        if (start_count_++ != 0) return;
        slot_ = TlsAlloc();
        register_caller(thread_keep::no);
    }

    void stop() {
        const Locked guard{lock_};
        if (start_count_ == 0 || --start_count_ != 0) return;
        for (ThreadRecord& record : records_) drop(record);
        if (has_slot()) TlsFree(std::exchange(slot_, TLS_OUT_OF_INDEXES));
    }

    Ref<ThreadRecord> find_caller() {
        const Locked guard{lock_};
        return Ref{has_slot() ? static_cast<ThreadRecord*>(TlsGetValue(slot_)) : nullptr};
    }

    Ref<ThreadRecord> register_caller(thread_keep keep) {
        Ref<ThreadRecord> record = make_ref<ThreadRecord>(keep);
        const Locked guard{lock_};
        if (has_slot() && TlsSetValue(slot_, record.get()) != FALSE) {
            refcount_retain(record.get());
            records_.prepend(*record);
            if (--registrations_until_sweep_ == 0) drop_ended_threads();
        }
        return record;
    }

    void detach_caller() {
        const Locked guard{lock_};
        const Ref<ThreadRecord> record = find_caller();
        if (!record) return;
        TlsSetValue(slot_, nullptr);
        if (record->keep() == thread_keep::no) drop(*record);
    }

private:
    [[nodiscard]] bool has_slot() const { return slot_ != TLS_OUT_OF_INDEXES; }

    // The application's threads never detach, and one that starts a thread for each job would pile up their handles.
    // The more threads are left, the later the next sweep, so that a registration costs the same however many there
    // are.
    void drop_ended_threads() {
        registrations_until_sweep_ = min_sweep_interval;
        for (ThreadRecord& record : records_) {
            if (record.keep() == thread_keep::no && thread_join(record, 0)) {
                drop(record);
            } else {
                ++registrations_until_sweep_;
            }
        }
    }

    static void drop(ThreadRecord& record) {
        record.unlink();
        refcount_release(&record);
    }

    static constexpr size_t min_sweep_interval = 16;

    CriticalSection lock_;
    uint32_t start_count_ = 0;
    DWORD slot_ = TLS_OUT_OF_INDEXES;
    NodeList<ThreadRecord> records_;
    size_t registrations_until_sweep_ = min_sweep_interval;
};

ThreadRegistry registry;

// Lives on the starter's stack, so the new thread must leave it alone once it has set `registered`.
struct StartBlock {
    std::function<void()> function;
    thread_keep keep;
    Event registered{};
    Ref<ThreadRecord> record{};
};

void register_and_run(StartBlock& block) {
    const std::function<void()> function = std::move(block.function);
    Ref<ThreadRecord> record = registry.register_caller(block.keep);
    const bool usable = record->usable();
    if (usable) block.record = std::move(record);
    block.registered.set();
    if (usable) function();
}

void thread_main(void* block) {
    register_and_run(*static_cast<StartBlock*>(block));
    thread_detach();
}

// Lives on the creator's stack, so the new thread must leave it alone once it has set `reported`.
struct CreateBlock {
    void (*start)(void*);
    void* argument;
    Event reported{};
    uint32_t id = 0;
};

unsigned __stdcall report_and_start(void* raw_block) {
    CreateBlock& block = *static_cast<CreateBlock*>(raw_block);
    void (*const start)(void*) = block.start;
    void* const argument = block.argument;
    block.id = GetCurrentThreadId();
    block.reported.set();
    start(argument);
    return 0;
}

UniqueHandle duplicate_own_handle() {
    HANDLE process = GetCurrentProcess();
    HANDLE thread = nullptr;
    DuplicateHandle(process, GetCurrentThread(), process, &thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return UniqueHandle{thread};
}

}  // namespace

ThreadRecord::ThreadRecord(thread_keep keep)
    : semaphore_{CreateSemaphoreA(nullptr, 0, 1, nullptr)},
      handle_{duplicate_own_handle()},
      id_{GetCurrentThreadId()},
      keep_{keep} {}

void thread_registry_init() {
    registry.start();
}

void thread_registry_fini() {
    registry.stop();
}

Ref<ThreadRecord> thread_current() {
    if (Ref<ThreadRecord> record = registry.find_caller()) return record;
    return registry.register_caller(thread_keep::no);
}

void thread_detach() {
    registry.detach_caller();
}

Ref<ThreadRecord> thread_start(std::function<void()> function, const char* /*name*/, ThreadOptions options) {
    StartBlock block{.function = std::move(function), .keep = options.keep};
    if (!block.registered) return nullptr;

    if (thread_create_wait(thread_main, &block, options.stack_size) != thread_not_started) {
        static_cast<void>(block.registered.wait(wait_forever));
    }
    return std::move(block.record);
}

int32_t thread_create_wait(void (*start)(void*), void* argument, uint32_t stack_size, int* error) {
    CreateBlock block{.start = start, .argument = argument};
    if (!block.reported) return thread_not_started;

    const UniqueHandle thread{
        std::bit_cast<HANDLE>(_beginthreadex(nullptr, stack_size, report_and_start, &block, 0, nullptr))};
    if (!thread) {
        if (error != nullptr) *error = errno;
        return thread_not_started;
    }
    static_cast<void>(block.reported.wait(wait_forever));
    return static_cast<int32_t>(block.id);
}

bool thread_post(ThreadRecord& record, uint64_t word) {
    record.posted_word_ = word;
    return ReleaseSemaphore(record.semaphore_.get(), 1, nullptr) != FALSE;
}

uint64_t thread_record_wait(ThreadRecord& record) {
    static_cast<void>(wait_for(record.semaphore_.get(), wait_forever));
    return record.posted_word_;
}

uint64_t thread_wait() {
    return thread_record_wait(*thread_current());
}

const UniqueHandle& thread_handle(const ThreadRecord& record) {
    return record.handle_;
}

bool thread_join(const ThreadRecord& record, uint32_t timeout_ms) {
    return wait_for(thread_handle(record).get(), timeout_ms) == wait_result::signalled;
}

}  // namespace qv
