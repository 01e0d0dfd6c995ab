// The two objects through which the streams layer reaches its host: a notifier for each connection, one controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "utils/os/handle.h"

namespace qv {

class c_strm_sconn;
class DebugLogClient;

enum class stream_indicator : uint8_t {
    none = 0,
    new_message = 1,
    error = 2,
    app_connect_reply = 4,
    closed = 5,     // to a notifier: dropped, or lost after the login
    released = 11,  // only from StrmGetInd
    data = 12,      // for a reader that found nothing
    room = 13,      // after a refused put
};

// Lets a request wait for its connection. The stream connection owns it.
class c_strm_notifier {
public:
    static constexpr uint32_t no_deadline = 0;

    virtual ~c_strm_notifier() = default;

    // On the request's thread. True when woken; false when the connection is dead or the time has passed.
    [[nodiscard]] virtual bool wait(uint32_t seconds) = 0;

    // On any thread. The connection's send lock may be held.
    virtual void signal() = 0;
    virtual void conn_notifier(stream_indicator indicator) = 0;

    // The event that `wait` waits on, for a transport whose peer sets it directly. From then on `signal` leaves it
    // alone, and a woken `wait` services the connection. The notifier keeps the handle.
    [[nodiscard]] virtual native_handle hand_out_event() { return nullptr; }

    virtual void set_connection(c_strm_sconn& connection) = 0;

    // Fixed answers for a transport that asks. No transport of this library asks yet.
    [[nodiscard]] virtual bool can_wait() const = 0;
    [[nodiscard]] virtual bool needs_polling() const { return false; }
};

// Owns the thread that calls StrmPoll.
class c_strm_controller {
public:
    virtual ~c_strm_controller() = default;

    // Asks for a poll soon.
    virtual void wake() = 0;

    // Writes a line when there is a log and it is on.
    virtual void log(const DebugLogClient* log, std::string_view text) = 0;

    // For a connection that logs to `log`, which may be null and which the notifier keeps. Null on failure, with the
    // reason in `error` when there is one to give.
    [[nodiscard]] virtual std::unique_ptr<c_strm_notifier> create_notifier(DebugLogClient* log, std::string& error) = 0;
};

}  // namespace qv
