#include "esql/controller.h"

#include "esql/notifier.h"
#include "streams/client.h"
#include "utils/memory.h"
#include "utils/message_ids.h"

namespace qv {
namespace {

constexpr uint32_t stack_size = 3000;
constexpr uint32_t idle_poll_ms = 1000;

// A thread cannot end while the stopping one holds the loader's lock, so its end is waited for only this long.
constexpr uint32_t join_limit_ms = 500;

}  // namespace

bool c_app_controller::start() {
    if (!thread_ && event_) {
        thread_ = thread_start([this] { run(); }, "Application Controller Thread", {.stack_size = stack_size});
    }
    return static_cast<bool>(thread_);
}

void c_app_controller::stop() {
    const Ref thread = std::move(thread_);
    // While the process is ending, the system has ended the thread already and no post would come.
    if (!thread || thread_join(*thread, 0)) return;

    const Ref self = thread_current();
    stopper_ = self.get();
    wake();
    if (self->usable()) thread_record_wait(*self);
    thread_join(*thread, self->usable() ? join_limit_ms : wait_forever);
    stopper_ = nullptr;
}

void c_app_controller::run() {
    c_strm_client& streams = client_.transport();
    while (stopper_ == nullptr) {
        (void)event_.wait_alertably(StrmGetPollTimeout(streams).value_or(idle_poll_ms));
        if (stopper_ == nullptr) StrmPoll(streams);
    }
    const Ref stopper{stopper_.load()};
    thread_post(*stopper, 0);
}

void c_app_controller::log(const DebugLogClient* log, std::string_view text) {
    if (debug_log_enabled(log)) debug_log_write(log, text);
}

std::unique_ptr<c_strm_notifier> c_app_controller::create_notifier(DebugLogClient* log, std::string& error) {
    auto notifier = try_new<c_request_notifier>(client_.hooks, log);
    if (!notifier || notifier->usable()) return notifier;
    error = msg_text(client_.messages, msg::notifier_event_failed);
    return nullptr;
}

}  // namespace qv
