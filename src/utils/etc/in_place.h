#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace qv {

// Holds one object of a class derived from Base, or nothing, without using the heap.
template <class Base, size_t Capacity>
class InPlace {
public:
    InPlace() = default;
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;
    ~InPlace() { reset(); }

    // Destroys the object held before, so no argument may refer to it.
    template <class T, class... Args>
    T& emplace(Args&&... args) {
        static_assert(sizeof(T) <= Capacity && alignof(T) <= alignof(void*));
        reset();
        T* object = new (storage_) T(std::forward<Args>(args)...);
        held_ = object;
        return *object;
    }

    void reset() {
        if (held_ != nullptr) std::exchange(held_, nullptr)->~Base();
    }

    explicit operator bool() const { return held_ != nullptr; }
    Base& operator*() { return *held_; }
    const Base& operator*() const { return *held_; }
    Base* operator->() { return held_; }
    const Base* operator->() const { return held_; }

private:
    Base* held_ = nullptr;
    alignas(void*) std::byte storage_[Capacity]{};
};

}  // namespace qv
