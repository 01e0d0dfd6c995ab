// Decides when the connections take their liveness steps, and how many in one run, so that even thousands of them
// never hold the controller's thread up for much more than a second. It carries no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "streams/port.h"
#include "streams/sconn.h"
#include "utils/list.h"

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
    explicit LivenessSchedule(const NodeList<c_strm_sconn>& connections) : connections_{connections} {}

    void register_liveness(int16_t timeout_seconds, int64_t now);

    // To be called before a connection leaves the list, which it may do in the middle of a run.
    void forget(const c_strm_sconn& connection);

    [[nodiscard]] int64_t next_run() const { return next_run_; }

    // One run over the list, which holds `count` connections; none when the last was a moment ago and none is due.
    void schedule_liveness(int64_t now, size_t count);

private:
    [[nodiscard]] c_strm_sconn* next_connection();
    void note_overload();

    const NodeList<c_strm_sconn>& connections_;
    c_strm_sconn* cursor_ = nullptr;  // where the walk goes on; null for the first
    int16_t smallest_timeout_ = std::numeric_limits<int16_t>::max();
    int64_t next_run_ = never_due;
    int64_t last_run_ = 0;
    uint32_t overloaded_runs_ = 0;
    bool overload_reported_ = false;
};

}  // namespace qv
