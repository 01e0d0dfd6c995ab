#pragma once

#include <cstdint>

#include "utils/checked.h"

namespace qv::test {

// The counts of the loaded qvlib10.dll; null for the release DLL, which keeps none. The layers linked into a test
// program count in qv_checked_state.
CheckedState* dll_checked_state();

// Fails the test when more or fewer blocks or handles are live at the end of the scope than at its start.
class LeakCheck {
public:
    explicit LeakCheck(const CheckedState* state);
    LeakCheck(const LeakCheck&) = delete;
    LeakCheck& operator=(const LeakCheck&) = delete;
    ~LeakCheck();

private:
    const CheckedState* state_;
    int64_t blocks_ = 0;
    int64_t handles_ = 0;
};

// Within the scope, lets `passing` reportable allocations succeed and fails the next one, and its second attempt.
class FailingAllocation {
public:
    explicit FailingAllocation(CheckedState& state, int64_t passing = 0) : state_{state} {
        state.attempts_to_pass = passing;
        state.attempts_to_fail = attempts;
    }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    ~FailingAllocation() { state_.attempts_to_fail = 0; }

    [[nodiscard]] bool happened() const { return state_.attempts_to_fail < attempts; }

private:
    static constexpr int64_t attempts = 2;
    CheckedState& state_;
};

}  // namespace qv::test
