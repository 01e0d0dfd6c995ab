#pragma once

#include <memory>
#include <string>

#include "streams/transport/net/started_network.h"
#include "streams/transport/port_host.h"
#include "streams/transport/tcp/port.h"
#include "utils/os/thread.h"

namespace qv::test {

// A TCP/IP port that is the network's only user. No socket or other handle may outlive it.
class StartedPort : public testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        stop();
        EXPECT_EQ(qv_checked_state.live_handles, handles_);
    }

    // In place of the port that is running.
    void start(const std::string& link_params = "") {
        stop();
        thread_registry_init();
        port.reset(static_cast<tcp_pconn*>(tcp_pconn_create(host.context(), link_params, nullptr).port.release()));
        ASSERT_TRUE(port);
        ASSERT_EQ(port->start(link_params, host.log_client()), transport_result::ok);
    }

    void stop() {
        attempt = {};
        if (!port) return;
        port->stop();
        port.reset();
        thread_registry_fini();
    }

    // Looks for the server "srv", and leaves the outcome in `attempt` and only this attempt's lines in the log.
    transport_result connect(const std::string& link_params, const std::string& cached_address = "") {
        attempt = {
            .server_name = "srv", .link_params = link_params, .log = host.log_client(), .address = cached_address};
        host.clear_log();
        const transport_result result = port->connect(attempt);
        EXPECT_EQ(attempt.connection != nullptr, result == transport_result::ok);
        EXPECT_EQ(attempt.notifier != nullptr, result == transport_result::ok);
        return result;
    }

    PortHost host;
    std::unique_ptr<tcp_pconn> port;
    ConnectAttempt attempt;

private:
    const int64_t handles_ = qv_checked_state.live_handles;
};

inline std::string at(const std::string& host, uint16_t port) {
    return host + ':' + std::to_string(port);
}

}  // namespace qv::test
