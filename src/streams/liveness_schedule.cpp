#include "streams/liveness_schedule.h"

#include <algorithm>

#include "utils/message_ids.h"
#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr int intervals_per_timeout = 3;

// The period aims at this many connections in a run, and the batch is a quarter larger than it would have to be.
constexpr double connections_per_run = 50;
constexpr size_t batch_margin_numerator = 5;
constexpr size_t batch_margin_denominator = 4;
constexpr double shortest_period = 2.0;
constexpr double longest_period = 5.0;
constexpr size_t smallest_batch = 10;

constexpr int64_t run_spacing_ms = 1000;
constexpr int64_t run_budget_ms = 1000;
constexpr size_t sends_between_clock_readings = 10;
constexpr double shortest_overload_period = 0.2;
constexpr uint32_t overloaded_runs_before_warning = 5;

int64_t to_ms(double seconds) {
    return static_cast<int64_t>(seconds * ms_per_second);
}

// The share of the period that a part of the batch stands for, less the budget that it used up.
double period_after_overload(const LivenessPace& pace, size_t sends) {
    const double share = pace.period_seconds * static_cast<double>(sends) / static_cast<double>(pace.batch);
    return std::max(share - double{run_budget_ms} / ms_per_second, shortest_overload_period);
}

}  // namespace

int64_t strm_now() {
    return static_cast<int64_t>(tick_clock_ms());
}

int16_t liveness_interval(int16_t timeout_seconds) {
    return static_cast<int16_t>(std::max(timeout_seconds / intervals_per_timeout, 1));
}

LivenessPace liveness_pace(size_t connections, int16_t smallest_timeout_seconds) {
    if (connections == 0) return {.period_seconds = longest_period, .batch = smallest_batch};
    const int16_t interval = liveness_interval(smallest_timeout_seconds);
    const auto count = static_cast<double>(connections);
    const double period = std::clamp(interval * connections_per_run / count, shortest_period, longest_period);
    const size_t batch =
        static_cast<size_t>(batch_margin_numerator * count * period) / (batch_margin_denominator * interval);
    return {.period_seconds = period, .batch = std::max(batch, smallest_batch)};
}

void LivenessSchedule::register_liveness(int16_t timeout_seconds, int64_t now) {
    smallest_timeout_ = std::min(smallest_timeout_, timeout_seconds);
    next_run_ = std::min(next_run_, now + timeout_seconds / intervals_per_timeout * ms_per_second);
}

void LivenessSchedule::forget(const c_strm_sconn& connection) {
    if (cursor_ == &connection) cursor_ = connections_.after(connection);
}

// The cursor moves on before the step is taken, because the connection may be released during it.
c_strm_sconn* LivenessSchedule::next_connection() {
    c_strm_sconn* connection = cursor_ != nullptr ? cursor_ : connections_.first();
    if (connection != nullptr) cursor_ = connections_.after(*connection);
    return connection;
}

LivenessStep LivenessSchedule::visit(c_strm_sconn& connection, int64_t now) {
    LivenessStep step;
    visited_ = &connection;
    {
        const Unlocked unlocked{lock_};
        step = connection.check_liveness(now);
    }
    visited_ = nullptr;
    return step;
}

void LivenessSchedule::schedule_liveness(int64_t now, size_t count) {
    const bool just_ran = last_run_ != 0 && now - last_run_ < run_spacing_ms;
    if (just_ran && next_run_ != never_due && next_run_ > now) return;

    const LivenessPace pace = liveness_pace(count, smallest_timeout_);
    const int64_t started = now;
    size_t sends = 0;
    bool overloaded = false;
    unvisited_ = count;
    next_run_ = never_due;

    for (; unvisited_ > 0 && sends < pace.batch && !overloaded; --unvisited_) {
        c_strm_sconn* connection = next_connection();
        if (connection == nullptr) break;
        const LivenessStep step = visit(*connection, now);
        next_run_ = std::min(next_run_, step.next_due);
        if (step.sent && ++sends % sends_between_clock_readings == 0) {
            now = strm_now();
            overloaded = now - started > run_budget_ms;
        }
    }

    if (unvisited_ == 0) cursor_ = nullptr;
    if (overloaded) {
        next_run_ = now + to_ms(period_after_overload(pace, sends));
        note_overload();
    } else {
        const int64_t earliest = now + to_ms(pace.period_seconds);
        next_run_ = sends == pace.batch ? earliest : std::max(next_run_, earliest);
        overloaded_runs_ = 0;
    }
    last_run_ = now;
}

void LivenessSchedule::note_overload() {
    if (++overloaded_runs_ < overloaded_runs_before_warning || std::exchange(overload_reported_, true)) return;
    strm_global_log_msg(msg::liveness_overloaded);
    strm_global_log_msg(msg::liveness_overload_advice);
}

}  // namespace qv
