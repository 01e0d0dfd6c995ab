// Reference counting for objects shared between threads or owners.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qv {

// Returns the value before the change; wraps around.
inline uint32_t refcount_add(std::atomic<uint32_t>& counter, int32_t delta) {
    return counter.fetch_add(static_cast<uint32_t>(delta), std::memory_order_acq_rel);
}

// A new object holds one reference, its creator's. Hand it to a Ref with Ref::adopt, or create it with make_ref.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    friend void refcount_retain(const RefCounted* object) { refcount_add(object->references_, +1); }
    friend void refcount_release(const RefCounted* object);

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<uint32_t> references_{1};
};

// Deletes the object when this was its last reference.
void refcount_release(const RefCounted* object);
inline void refcount_unref(const RefCounted* object) {
    refcount_release(object);
}

// Holds one reference, or nothing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}

    // Adds a reference.
    explicit Ref(T* object) : object_{object} {
        if (object_ != nullptr) refcount_retain(object_);
    }
    explicit Ref(T& object) : Ref{&object} {}

    // Takes over a reference that the caller holds.
    [[nodiscard]] static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }

    Ref(const Ref& other) : Ref{other.object_} {}
    Ref(Ref&& other) noexcept : object_{other.detach()} {}
    template <std::derived_from<T> Derived>
    Ref(Ref<Derived> other) : object_{other.detach()} {}

    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    ~Ref() { reset(); }

    void reset() {
        if (T* object = detach()) refcount_release(object);
    }

    // Gives the reference to the caller.
    [[nodiscard]] T* detach() { return std::exchange(object_, nullptr); }

    [[nodiscard]] T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Ref&) const = default;

private:
    T* object_ = nullptr;
};

template <class T, class... Args>
[[nodiscard]] Ref<T> make_ref(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// Empty when memory is exhausted.
template <class T, class... Args>
[[nodiscard]] Ref<T> try_make_ref(Args&&... args) {
    return Ref<T>::adopt(new (std::nothrow) T(std::forward<Args>(args)...));
}

}  // namespace qv
