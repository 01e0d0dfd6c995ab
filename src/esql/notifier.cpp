/*
 * Makes a requesting thread wait for its connection. The stream layer reports through
 * conn_notifier, which sets the event that wait sleeps on; between steps wait calls the
 * application's hook and tests the connection. Once hand_out_event has given the event away,
 * signal no longer sets it and wait services the connection itself.
 */
#include "esql/notifier.h"

#include <windows.h>

#include "streams/streams.h"
#include "utils/os/clock.h"
#include "utils/os/system_info.h"

namespace qv {
namespace {

constexpr uint32_t wait_step_ms = 100;

// The trailing blank is part of the name.
constexpr const char* window_message_name = "BOGUSMESSAGE ";

uint32_t register_window_message() {
    return os_is_win9x() ? RegisterWindowMessageA(window_message_name) : 0;
}

}  // namespace

c_request_notifier::c_request_notifier(const a_client_hooks& hooks, DebugLogClient* log)
    : hooks_{hooks}, log_{log}, window_message_{register_window_message()} {}

bool c_request_notifier::wait(uint32_t seconds) {
    // The widening comes before the multiplication: 5,000,000 seconds are 5,000,000,000 ms, too
    // many for 32 bits.
    const uint64_t deadline = seconds == no_deadline ? UINT64_MAX : tick_clock_ms() + uint64_t{seconds} * ms_per_second;
    for (;;) {
        const wait_result woken = event_.wait_alertably(wait_step_ms);
        if (woken == wait_result::signalled) break;
        // An alert starts a new step without the hook or the deadline test.
        if (woken == wait_result::alerted) continue;
        if (woken != wait_result::timed_out) return false;

        if (const a_plain_callback hook = hooks_.wait) hook(owning_sqlca());
        // The deadline is tested only after a step has timed out, so a wait of 0 seconds can still
        // last a step of 100 ms.
        if (!StrmCheckPeerAlive(*connection_) || tick_clock_ms() >= deadline) return false;
    }
    if (event_handed_out_) StrmServiceConn(*connection_);
    return true;
}

void c_request_notifier::signal() {
    if (!event_handed_out_) event_.set();
}

void c_request_notifier::conn_notifier(stream_indicator indicator) {
    switch (indicator) {
        case stream_indicator::new_message:
        case stream_indicator::app_connect_reply:
        case stream_indicator::data:
        case stream_indicator::room: return signal();
        // The application hears of the loss before the event is set. Here and for an error the
        // event is set directly, so the waiter wakes even after the event was handed out.
        case stream_indicator::closed: report_dropped(); [[fallthrough]];
        case stream_indicator::error: return event_.set();
        default: return;
    }
}

native_handle c_request_notifier::hand_out_event() {
    event_handed_out_ = true;
    return event_.handle();
}

SQLCA* c_request_notifier::owning_sqlca() const {
    return static_cast<SQLCA*>(StrmGetMessageContext(*connection_));
}

void c_request_notifier::report_dropped() const {
    const a_text_callback hook = hooks_.dropped;
    if (hook == nullptr) return;
    const std::optional<std::string> label = StrmGetConnLabel(*connection_);
    hook(owning_sqlca(), label ? label->c_str() : nullptr);
}

}  // namespace qv
