// The cancel of another thread, landed by a seam of the checked library at the point that one of its countdowns picks.
#pragma once

#include <atomic>
#include <cstdint>

#include "../calls.h"

namespace qv::test {

// Within the scope. A countdown that never reached 0 fails the test: the cancel did not land where the test meant.
class SeamCancel {
public:
    using Countdown = std::atomic<int32_t> CheckedState::*;

    SeamCancel(Client& client, Countdown countdown, int32_t count) : countdown_{countdown} {
        sqlca_ = client;
        dll_checked_state()->cancel_request = [] { EXPECT_EQ(db_cancel_request(sqlca_), 1); };
        dll_checked_state()->*countdown_ = count;
    }
    SeamCancel(const SeamCancel&) = delete;
    SeamCancel& operator=(const SeamCancel&) = delete;
    ~SeamCancel() {
        EXPECT_EQ((dll_checked_state()->*countdown_).exchange(0), 0) << "the cancel never landed";
        dll_checked_state()->cancel_request = nullptr;
    }

private:
    static inline SQLCA* sqlca_ = nullptr;
    const Countdown countdown_;
};

}  // namespace qv::test
