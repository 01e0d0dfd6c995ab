// Calendar dates and the packed timestamp. All arithmetic is proleptic Gregorian, on days counted from 1 March of
// year 0.
#pragma once

#include <cstdint>

namespace qv {

struct DateTime {
    uint16_t year = 0;
    uint8_t month = 0;         // 0 is January
    uint8_t weekday = 0;       // 0 is Sunday
    uint16_t day_of_year = 0;  // 0 is 1 January
    uint8_t day = 0;           // 1 to 31
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t microsecond = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct PackedTimestamp {
    // Day number * 1440 + minute of the day. From the year 7911 on that no longer fits: the word is then the bare
    // day number with the top five bits set.
    uint32_t minute_word = 0;
    // Microseconds within the minute.
    uint32_t second_word = 0;
};

[[nodiscard]] bool leap_year(uint32_t year);

// The minute word of a day's midnight, `month` counting from 1; 0 for the year 0, which means "no date".
[[nodiscard]] uint32_t date_to_day_number(uint32_t month, uint32_t day, uint32_t year);

// Between a date with its hour and minute and a minute word. Decoding also gives the weekday and the day of the year.
[[nodiscard]] uint32_t packed_timestamp_encode(const DateTime& time);
[[nodiscard]] DateTime packed_timestamp_decode(uint32_t minute_word);

// The same with the seconds and microseconds.
[[nodiscard]] PackedTimestamp packed_timestamp_from_datetime(const DateTime& time);
[[nodiscard]] DateTime packed_timestamp_to_datetime(PackedTimestamp timestamp);

// The local time now.
[[nodiscard]] PackedTimestamp packed_timestamp_now();

// The minute word that lies `minutes` later, or earlier when negative.
[[nodiscard]] uint32_t packed_timestamp_add_minutes(uint32_t minute_word, int32_t minutes);

}  // namespace qv
