#include "utils/os/clock.h"

#include <windows.h>

#include <atomic>

namespace qv {
namespace {

// The clock takes bits 7 to 30 from the system and counts their wraps in the bits above.
constexpr uint64_t tick_period = uint64_t{1} << 31;
constexpr uint64_t tick_step_ms = 128;

constexpr uint32_t microseconds_per_millisecond = 1000;
constexpr int32_t seconds_per_minute = 60;

std::atomic<uint64_t> last_tick = 0;
std::atomic<uint64_t> tick_offset = 0;

}  // namespace

uint64_t tick_clock_ms() {
    // Read before the system's ticks: a later value from another thread, beside older ticks, would count a wrap twice.
    const uint64_t last = last_tick;
    const uint64_t now = tick_clock_extend(last, GetTickCount());
    if (now != last) last_tick = now;
    return now + tick_offset;
}

void tick_clock_advance(uint64_t milliseconds) {
    tick_offset += milliseconds;
}

uint64_t tick_clock_extend(uint64_t last, uint32_t system_ticks) {
    const uint64_t now = last / tick_period * tick_period + system_ticks % tick_period / tick_step_ms * tick_step_ms;
    const bool wrapped = now + tick_period / 2 < last;
    return wrapped ? now + tick_period : now;
}

DateTime time_local_now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {.year = now.wYear,
            .month = static_cast<uint8_t>(now.wMonth - 1),
            .weekday = static_cast<uint8_t>(now.wDayOfWeek),
            .day = static_cast<uint8_t>(now.wDay),
            .hour = static_cast<uint8_t>(now.wHour),
            .minute = static_cast<uint8_t>(now.wMinute),
            .second = static_cast<uint8_t>(now.wSecond),
            .microsecond = now.wMilliseconds * microseconds_per_millisecond};
}

int32_t tz_bias_minutes() {
    TIME_ZONE_INFORMATION zone;
    const DWORD season = GetTimeZoneInformation(&zone);
    if (season == TIME_ZONE_ID_INVALID) return 0;
    return -(zone.Bias + (season == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias));
}

int32_t tz_bias_seconds() {
    return tz_bias_minutes() * seconds_per_minute;
}

void sleep_ms(uint32_t milliseconds) {
    Sleep(milliseconds);
}

bool sleep_alertable_ms(uint32_t milliseconds) {
    return SleepEx(milliseconds, TRUE) == WAIT_IO_COMPLETION;
}

}  // namespace qv
