#include "utils/date_time.h"

#include "utils/os/clock.h"

namespace qv {
namespace {

constexpr uint32_t microseconds_per_second = 1'000'000;
constexpr uint32_t minutes_per_hour = 60;
constexpr uint32_t minutes_per_day = 24 * minutes_per_hour;
constexpr uint32_t days_per_week = 7;
constexpr uint32_t weekday_of_day_0 = 2;

constexpr uint32_t years_per_century = 100;
constexpr uint32_t days_per_4_centuries = 146'097;
constexpr uint32_t days_per_4_years = 1461;

// Counted from March, the lengths of the months repeat every five months, and the leap day comes last.
constexpr uint32_t days_per_5_months = 153;
constexpr uint32_t months_before_march = 2;
constexpr uint32_t months_from_march = 10;
constexpr uint32_t days_before_march = 59;
constexpr uint32_t days_from_march = 306;

constexpr uint32_t last_year_with_minutes = 7910;
constexpr uint32_t last_day_with_minutes = 2'889'409;
constexpr uint32_t bare_day_mark = 0xF800'0000;

struct DayAndMinute {
    uint32_t day;
    uint32_t minute;
};

DayAndMinute split_minute_word(uint32_t word) {
    if (word >= bare_day_mark) return {.day = word - bare_day_mark, .minute = 0};
    return {.day = word / minutes_per_day, .minute = word % minutes_per_day};
}

void set_date(DateTime& time, uint32_t day_number) {
    const uint32_t quarter_days = 4 * day_number - 1;
    const uint32_t quarter_days_in_century = (quarter_days % days_per_4_centuries) | 3U;
    const uint32_t year =
        quarter_days / days_per_4_centuries * years_per_century + quarter_days_in_century / days_per_4_years;
    const uint32_t day_from_march = quarter_days_in_century % days_per_4_years / 4;
    const uint32_t fifth_days = 5 * day_from_march + 2;
    const uint32_t month_from_march = fifth_days / days_per_5_months;

    time.day = static_cast<uint8_t>(fifth_days % days_per_5_months / 5 + 1);
    if (month_from_march >= months_from_march) {
        time.year = static_cast<uint16_t>(year + 1);
        time.month = static_cast<uint8_t>(month_from_march - months_from_march);
        time.day_of_year = static_cast<uint16_t>(day_from_march - days_from_march);
    } else {
        time.year = static_cast<uint16_t>(year);
        time.month = static_cast<uint8_t>(month_from_march + months_before_march);
        time.day_of_year = static_cast<uint16_t>(day_from_march + days_before_march + (leap_year(year) ? 1 : 0));
    }
}

}  // namespace

bool leap_year(uint32_t year) {
    return year % 4 == 0 && (year % years_per_century != 0 || year % (4 * years_per_century) == 0);
}

uint32_t date_to_day_number(uint32_t month, uint32_t day, uint32_t year) {
    if (year == 0) return 0;

    const bool before_march = month <= months_before_march;
    const uint32_t month_from_march = before_march ? month - 1 + months_from_march : month - 1 - months_before_march;
    const uint32_t march_year = before_march ? year - 1 : year;
    const uint32_t day_number = march_year / years_per_century * days_per_4_centuries / 4 +
                                march_year % years_per_century * days_per_4_years / 4 +
                                (month_from_march * days_per_5_months + 2) / 5 + day;
    return year > last_year_with_minutes ? day_number | bare_day_mark : day_number * minutes_per_day;
}

uint32_t packed_timestamp_encode(const DateTime& time) {
    const uint32_t midnight = date_to_day_number(time.month + 1U, time.day, time.year);
    return time.year > last_year_with_minutes ? midnight : midnight + time.hour * minutes_per_hour + time.minute;
}

DateTime packed_timestamp_decode(uint32_t minute_word) {
    const auto [day, minute] = split_minute_word(minute_word);
    DateTime time{.weekday = static_cast<uint8_t>((day + weekday_of_day_0) % days_per_week),
                  .hour = static_cast<uint8_t>(minute / minutes_per_hour),
                  .minute = static_cast<uint8_t>(minute % minutes_per_hour)};
    if (day != 0) set_date(time, day);
    return time;
}

PackedTimestamp packed_timestamp_from_datetime(const DateTime& time) {
    return {.minute_word = packed_timestamp_encode(time),
            .second_word = time.second * microseconds_per_second + time.microsecond};
}

DateTime packed_timestamp_to_datetime(PackedTimestamp timestamp) {
    DateTime time = packed_timestamp_decode(timestamp.minute_word);
    time.second = static_cast<uint8_t>(timestamp.second_word / microseconds_per_second);
    time.microsecond = timestamp.second_word % microseconds_per_second;
    return time;
}

PackedTimestamp packed_timestamp_now() {
    return packed_timestamp_from_datetime(time_local_now());
}

uint32_t packed_timestamp_add_minutes(uint32_t minute_word, int32_t minutes) {
    const auto [day, minute] = split_minute_word(minute_word);
    const int64_t total = int64_t{day} * minutes_per_day + minute + minutes;
    const int64_t new_day = total / minutes_per_day;
    return static_cast<uint32_t>(new_day > last_day_with_minutes ? new_day + bare_day_mark : total);
}

}  // namespace qv
