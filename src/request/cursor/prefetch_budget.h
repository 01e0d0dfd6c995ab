// The memory that the prefetch caches of all connections of the process may use together.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qv {

// A forced charge is never refused: it pays for a row that the application has already asked for.
enum class charge_mode : bool { refusable, forced };

// Safe to use from any thread.
class PrefetchBudget {
public:
    static constexpr int32_t default_limit = 0x10000;

    // The prefetch buffer size. It steers how many rows are asked for; charges are refused only at 3/2 of it.
    [[nodiscard]] int64_t limit() const { return limit_.load(std::memory_order_relaxed); }
    void set_limit(int32_t limit) { limit_.store(limit, std::memory_order_relaxed); }

    [[nodiscard]] int64_t in_use() const { return in_use_.load(std::memory_order_relaxed); }

    // Negative while the limit is overdrawn.
    [[nodiscard]] int64_t available() const { return limit() - in_use(); }

    // A refused charge changes nothing.
    [[nodiscard]] bool charge(size_t size, charge_mode mode) {
        const auto amount = static_cast<int64_t>(size);
        int64_t used = in_use();
        do {
            if (mode == charge_mode::refusable && used + amount > limit() * 3 / 2) return false;
        } while (!in_use_.compare_exchange_weak(used, used + amount, std::memory_order_relaxed));
        return true;
    }

    void refund(size_t size) { in_use_.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed); }

private:
    std::atomic<int32_t> limit_{default_limit};
    std::atomic<int64_t> in_use_{0};
};

}  // namespace qv
