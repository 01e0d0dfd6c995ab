#pragma once

#include <string_view>

#include "streams/host.h"

namespace qv {

// Where a port writes about one piece of work: to that work's log, which may be null, through the controller.
struct PortLog {
    [[nodiscard]] bool enabled() const { return strm_log_enabled(client); }

    // Only while logging is on.
    template <class... Args>
    void write(msg number, const Args&... arguments) const {
        strm_debug_message(logger, client, number, arguments...);
    }

    // These two reach the controller in any case.
    template <class... Args>
    void record(msg number, const Args&... arguments) const {
        strm_log_message(logger, client, number, arguments...);
    }
    void record_text(std::string_view text) const { strm_logger_text(logger, client, text); }

    strm_logger logger;
    DebugLogClient* client;
};

}  // namespace qv
