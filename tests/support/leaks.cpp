/*
 * Looks up the counters that a checked qvlib10.dll exports, and compares the live blocks and
 * handles at the two ends of a scope. A null state turns the comparison off.
 */
#include "support/leaks.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qv::test {

CheckedState* dll_checked_state() {
    auto* state = reinterpret_cast<CheckedState*>(GetProcAddress(GetModuleHandleA("qvlib10.dll"), "qv_checked_state"));
    EXPECT_EQ(state != nullptr, checked_build);
    return state;
}

LeakCheck::LeakCheck(const CheckedState* state) : state_{state} {
    if (state_ == nullptr) return;
    blocks_ = state_->live_blocks;
    handles_ = state_->live_handles;
}

LeakCheck::~LeakCheck() {
    // A failed expectation allocates, and usually cuts the test short as well.
    if (state_ == nullptr || testing::Test::HasFailure()) return;
    // Both differences are taken before the first expectation, whose failure could allocate and
    // shift the second.
    const int64_t leaked_blocks = state_->live_blocks - blocks_;
    const int64_t leaked_handles = state_->live_handles - handles_;
    EXPECT_EQ(leaked_blocks, 0);
    EXPECT_EQ(leaked_handles, 0);
}

}  // namespace qv::test
