#pragma once

#include <atomic>

#include "request/client_state.h"
#include "streams/notifier.h"
#include "utils/os/event.h"
#include "utils/os/thread.h"

namespace qv {

// Owns the thread that does the streams client's periodic work. One thread at a time may start or stop it.
class c_app_controller final : public c_strm_controller {
public:
    explicit c_app_controller(a_client_state& client) : client_{client} {}

    // The client's transport must exist until the stop. True when the thread runs, also when it did before.
    [[nodiscard]] bool start();

    // Returns when the thread has finished with the streams client; at once when it is not running.
    void stop();

    void wake() override { event_.set(); }
    void log(const DebugLogClient* log, std::string_view text) override;
    [[nodiscard]] std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient* log, std::string& error) override;

private:
    void run();

    a_client_state& client_;
    Ref<ThreadRecord> thread_;
    // The thread that has asked for the stop, and waits for a post.
    std::atomic<ThreadRecord*> stopper_ = nullptr;
    Event event_;
};

}  // namespace qv
