#pragma once

#include <atomic>
#include <cstdint>

#include "request/client_state.h"
#include "streams/notifier.h"
#include "utils/debug_log.h"
#include "utils/os/event.h"
#include "utils/ref.h"

namespace qv {

// Lets a request wait in short steps, after each of which the application's wait callback runs and the connection is
// tested. An automatic event carries the wake-up; no lock is taken.
class c_request_notifier final : public c_strm_notifier {
public:
    // Keeps a reference to the log of the connection it is made for, which may be null.
    c_request_notifier(const a_client_hooks& hooks, DebugLogClient* log);

    // False when the system had no event to give.
    [[nodiscard]] bool usable() const { return static_cast<bool>(event_); }

    [[nodiscard]] bool wait(uint32_t seconds) override;
    void signal() override;
    void conn_notifier(stream_indicator indicator) override;
    [[nodiscard]] native_handle hand_out_event() override;
    void set_connection(c_strm_sconn& connection) override { connection_ = &connection; }
    [[nodiscard]] bool can_wait() const override { return true; }

    [[nodiscard]] DebugLogClient* log() const { return log_.get(); }

    // The id of a window message registered for the transports of the Windows 9x family; 0 on other systems.
    [[nodiscard]] uint32_t window_message() const { return window_message_; }

private:
    [[nodiscard]] SQLCA* owning_sqlca() const;
    void report_dropped() const;

    const a_client_hooks& hooks_;
    const Ref<DebugLogClient> log_;
    // Set before the first wait or indication.
    c_strm_sconn* connection_ = nullptr;
    std::atomic<bool> event_handed_out_ = false;
    const uint32_t window_message_;
    Event event_;
};

}  // namespace qv
