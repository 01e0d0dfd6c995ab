#pragma once

#include <gtest/gtest.h>

#include "streams/transport/net/network.h"
#include "streams/transport/net/winsock_table.h"
#include "support/environment.h"
#include "utils/checked.h"

namespace qv::test {

// The socket library that has nothing but the required entries.
inline std::string version_1_library() {
    return build_path("standins\\sockets_v1\\sockets_v1.dll");
}

// The machine is "qvtest", with 192.0.2.1/24 and 2001:db8::1/64. A test may replace entries of the table.
class StartedNetwork : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(net_startup()); }
    void TearDown() override {
        net_shutdown();
        EXPECT_EQ(qv_checked_state.live_handles, handles_);
    }

    static void restart_with_version_1() {
        net_shutdown();
        ASSERT_TRUE(net_startup(version_1_library().c_str()));
    }

private:
    const int64_t handles_ = qv_checked_state.live_handles;
};

// For the body of a replaced entry.
inline int fail_with(int error) {
    WSASetLastError(error);
    return SOCKET_ERROR;
}

}  // namespace qv::test
