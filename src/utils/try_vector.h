// A growing array for the paths that must report exhausted memory, where std::vector would stop the process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace qv {

template <class T>
class TryVector {
public:
    TryVector() = default;
    TryVector(TryVector&& other) noexcept { swap(other); }
    TryVector& operator=(TryVector&& other) noexcept {
        TryVector{std::move(other)}.swap(*this);
        return *this;
    }

    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T* data() const { return elements_.get(); }
    [[nodiscard]] T* begin() const { return data(); }
    [[nodiscard]] T* end() const { return data() + size_; }
    T& operator[](size_t index) const { return elements_[index]; }

    // Adds `count` value-initialised elements, which may move the others. False, and nothing changes, without memory.
    [[nodiscard]] bool grow(size_t count) {
        if (count > capacity_ - size_ && !reallocate(std::max(size_ + count, 2 * capacity_))) return false;
        size_ += count;
        return true;
    }

    [[nodiscard]] bool append(std::span<const T> more) {
        if (!grow(more.size())) return false;
        std::ranges::copy(more, end() - more.size());
        return true;
    }

    [[nodiscard]] bool insert_first(T element) {
        if (!grow(1)) return false;
        std::move_backward(begin(), end() - 1, end());
        *begin() = std::move(element);
        return true;
    }

    // Removes the first such element, keeping the order of the others. False when there is none.
    bool remove(const T& element) {
        T* const place = std::find(begin(), end(), element);
        if (place == end()) return false;
        std::move(place + 1, end(), place);
        elements_[--size_] = T{};
        return true;
    }

    [[nodiscard]] bool contains(const T& element) const { return std::find(begin(), end(), element) != end(); }

    // Also gives the memory back.
    void clear() { TryVector{}.swap(*this); }

private:
    void swap(TryVector& other) noexcept {
        std::swap(elements_, other.elements_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    bool reallocate(size_t capacity) {
        std::unique_ptr<T[]> larger{new (std::nothrow) T[capacity]()};
        if (larger == nullptr) return false;
        std::move(begin(), end(), larger.get());
        elements_ = std::move(larger);
        capacity_ = capacity;
        return true;
    }

    std::unique_ptr<T[]> elements_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace qv
