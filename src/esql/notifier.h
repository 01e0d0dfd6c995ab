#pragma once

#include <atomic>
#include <cstdint>

#include "request/client_state.h"
#include "streams/notifier.h"
#include "utils/os/event.h"

namespace qv {

// Lets a request wait in short steps, after each of which the application's wait callback runs and the connection is
// tested. An automatic event carries the wake-up; no lock is taken.
class c_request_notifier final : public c_strm_notifier {
public:
    explicit c_request_notifier(const a_client_hooks& hooks) : hooks_{hooks} {}

    // False when the system had no event to give.
    [[nodiscard]] bool usable() const { return static_cast<bool>(event_); }

    [[nodiscard]] bool wait(uint32_t seconds) override;
    void signal() override;
    void conn_notifier(stream_indicator indicator) override;
    [[nodiscard]] native_handle hand_out_event() override;
    void set_connection(c_strm_sconn& connection) override { connection_ = &connection; }

private:
    [[nodiscard]] SQLCA* owning_sqlca() const;
    void report_dropped() const;

    const a_client_hooks& hooks_;
    // Set before the first wait or indication.
    c_strm_sconn* connection_ = nullptr;
    std::atomic<bool> event_handed_out_ = false;
    Event event_;
};

}  // namespace qv
