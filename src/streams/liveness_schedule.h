// Decides when the connections take their liveness steps, and how many in one run, so that even thousands of them
// never hold the controller's thread up for much more than a second.
//
// Every call is made with the list's lock held once. A run leaves the lock for each step, since a step can call the
// application, which may be waiting for a thread that wants to connect or disconnect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "streams/port.h"
#include "streams/sconn.h"
#include "utils/list.h"
#include "utils/os/lock.h"

namespace qv {

inline constexpr int64_t ms_per_second = 1000;

// The tick clock, as a time that may be subtracted.
[[nodiscard]] int64_t strm_now();

// The seconds of silence after which a side sends a liveness packet.
[[nodiscard]] int16_t liveness_interval(int16_t timeout_seconds);

struct LivenessPace {
    double period_seconds;  // between two runs
    size_t batch;           // connections that may send in one run
};

[[nodiscard]] LivenessPace liveness_pace(size_t connections, int16_t smallest_timeout_seconds);

class LivenessSchedule {
public:
    LivenessSchedule(const NodeList<c_strm_sconn>& connections, CriticalSection& lock)
        : connections_{connections}, lock_{lock} {}

    void register_liveness(int16_t timeout_seconds, int64_t now);

    // Connections come and go in the middle of a run. The one is called when one has joined the list, the other before
    // one leaves it.
    void note_newcomer() { ++unvisited_; }
    void forget(const c_strm_sconn& connection);

    // While it is, the connection must not be destroyed.
    [[nodiscard]] bool is_visiting(const c_strm_sconn& connection) const { return visited_ == &connection; }

    [[nodiscard]] int64_t next_run() const { return next_run_; }

    // One run over the list, which holds `count` connections; none when the last was a moment ago and none is due.
    void schedule_liveness(int64_t now, size_t count);

private:
    [[nodiscard]] c_strm_sconn* next_connection();
    [[nodiscard]] LivenessStep visit(c_strm_sconn& connection, int64_t now);
    void note_overload();

    const NodeList<c_strm_sconn>& connections_;
    CriticalSection& lock_;
    c_strm_sconn* cursor_ = nullptr;  // where the walk goes on; null for the first
    const c_strm_sconn* visited_ = nullptr;
    size_t unvisited_ = 0;  // the steps after which the run has been all the way round
    int16_t smallest_timeout_ = std::numeric_limits<int16_t>::max();
    int64_t next_run_ = never_due;
    int64_t last_run_ = 0;
    uint32_t overloaded_runs_ = 0;
    bool overload_reported_ = false;
};

}  // namespace qv
