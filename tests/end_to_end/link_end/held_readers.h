// Holding the checked library's readers back until their link has ended, so that the end of a link always comes
// before any of the reply behind which it ended is read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/leaks.h"

namespace qv::test {

// Within the scope. A hold that gave up before its link ended fails the test, since it did not show the race.
class ReadersAwaitLinkEnd {
public:
    ReadersAwaitLinkEnd() { dll_checked_state()->readers_await_link_end = true; }
    ReadersAwaitLinkEnd(const ReadersAwaitLinkEnd&) = delete;
    ReadersAwaitLinkEnd& operator=(const ReadersAwaitLinkEnd&) = delete;
    ~ReadersAwaitLinkEnd() {
        dll_checked_state()->readers_await_link_end = false;
        EXPECT_EQ(dll_checked_state()->reader_holds_given_up, holds_given_up_) << "a reader was held in vain";
    }

private:
    const int64_t holds_given_up_ = dll_checked_state()->reader_holds_given_up;
};

}  // namespace qv::test
