// The system's clocks, and sleeping.
#pragma once

#include <cstdint>

#include "utils/date_time.h"

namespace qv {

// Monotonic milliseconds, in steps of 128. It stays monotonic as long as it is read at least once every 12 days.
[[nodiscard]] uint64_t tick_clock_ms();

// Moves the tick clock of the whole process ahead for good, so that a test can reach a time-out without waiting.
void tick_clock_advance(uint64_t milliseconds);

// The tick clock's next value, given its last one and the system's 32-bit tick count.
[[nodiscard]] uint64_t tick_clock_extend(uint64_t last, uint32_t system_ticks);

// The local time, to the millisecond; the day of the year is left 0.
[[nodiscard]] DateTime time_local_now();

// The minutes or seconds to add to UTC to get local time, daylight saving included; 0 when the system does not know.
[[nodiscard]] int32_t tz_bias_minutes();
[[nodiscard]] int32_t tz_bias_seconds();

void sleep_ms(uint32_t milliseconds);

// Sleeps while letting this thread's I/O completions run, and returns early, with true, when any did.
bool sleep_alertable_ms(uint32_t milliseconds);

}  // namespace qv
