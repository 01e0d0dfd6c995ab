#pragma once

#include <cstddef>
#include <utility>

namespace qv {

// A lock that its holder may take again.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock();
    [[nodiscard]] bool try_lock();
    void unlock();

private:
    // Room for the system's record, so that this header needs none of Windows.
    alignas(void*) std::byte storage_[40];
};

// Holds a lock until the end of the scope: `const Locked guard{state_lock_};`
template <class Lock>
class [[nodiscard]] Locked {
public:
    explicit Locked(Lock& lock) : lock_{&lock} { lock.lock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { release(); }

    // Gives the lock up early.
    void release() {
        if (lock_ != nullptr) std::exchange(lock_, nullptr)->unlock();
    }

private:
    Lock* lock_;
};

// Holds a lock until the end of the scope if it was free: `if (const TryLocked guard{send_lock_}) ...`
template <class Lock>
class [[nodiscard]] TryLocked {
public:
    explicit TryLocked(Lock& lock) : lock_{lock.try_lock() ? &lock : nullptr} {}
    TryLocked(const TryLocked&) = delete;
    TryLocked& operator=(const TryLocked&) = delete;
    ~TryLocked() {
        if (lock_ != nullptr) lock_->unlock();
    }

    explicit operator bool() const { return lock_ != nullptr; }

private:
    Lock* lock_;
};

// Leaves a lock that is held once, until the end of the scope.
template <class Lock>
class [[nodiscard]] Unlocked {
public:
    explicit Unlocked(Lock& lock) : lock_{lock} { lock.unlock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;
    ~Unlocked() { lock_.lock(); }

private:
    Lock& lock_;
};

}  // namespace qv
