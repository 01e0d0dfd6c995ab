/*
 * Checks packed timestamps against the chrono calendar and at the ends of their range, then the
 * date formatter that follows a picture. A packed word counts minutes for ordinary dates and
 * changes to a bare day count, without a time, from the year 7911 on. The formatter tests share
 * one helper, which varies the time, room, names and collation around a fixed morning.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "utils/date_format.h"
#include "utils/date_time.h"
#include "utils/etc/collation_storage.h"
#include "utils/etc/locale_cache.h"

namespace qv {
namespace {

namespace chrono = std::chrono;

TEST(PackedTimestamp, AgreesWithTheCalendarOnEveryDayOfFiveCenturies) {
    // The function takes month, day and year, and for these years it answers in minutes at
    // midnight, so that one day adds 1440.
    uint32_t word = date_to_day_number(1, 1, 1899);
    for (chrono::sys_days day{chrono::year{1899} / 1 / 1}; day < chrono::year{2402} / 1 / 1; ++day, word += 1440) {
        const chrono::year_month_day date{day};
        // Months, weekdays and days of the year count from 0, with Sunday as weekday 0; the day of
        // the month counts from 1.
        const DateTime expected{
            .year = static_cast<uint16_t>(int{date.year()}),
            .month = static_cast<uint8_t>(unsigned{date.month()} - 1),
            .weekday = static_cast<uint8_t>(chrono::weekday{day}.c_encoding()),
            .day_of_year = static_cast<uint16_t>((day - chrono::sys_days{date.year() / 1 / 1}).count()),
            .day = static_cast<uint8_t>(unsigned{date.day()}),
            .hour = 23,
            .minute = 59,
            .second = 58,
            .microsecond = 999'999};
        const PackedTimestamp packed = packed_timestamp_from_datetime(expected);
        ASSERT_EQ(packed.minute_word, word + 1439);
        ASSERT_EQ(packed_timestamp_to_datetime(packed), expected);
    }
}

TEST(PackedTimestamp, HasNoDateAtOneEndAndNoTimeAtTheOther) {
    EXPECT_EQ(date_to_day_number(3, 1, 1), 366U * 1440);
    EXPECT_EQ(date_to_day_number(6, 15, 0), 0U);
    EXPECT_EQ(packed_timestamp_decode(0), DateTime{.weekday = 2});

    const DateTime last =
        packed_timestamp_decode(packed_timestamp_encode({.year = 7910, .month = 11, .day = 31, .hour = 23}));
    EXPECT_EQ(last.hour, 23);
    // The hour and minute are dropped here, and the top five bits mark a day count. In minutes
    // this day would be 2,889,374 * 1440 = 4,160,698,560, a mere 35 days below 0xF800'0000, so
    // timed words stay under the mark.
    const uint32_t bare_day = packed_timestamp_encode({.year = 7911, .day = 1, .hour = 9, .minute = 30});
    EXPECT_EQ(bare_day, 0xF800'0000 | 2'889'374);
    const DateTime decoded = packed_timestamp_decode(bare_day);
    // The weekday is copied from the result, so this comparison does not test it.
    EXPECT_EQ(decoded, (DateTime{.year = 7911, .weekday = decoded.weekday, .day = 1}));
}

TEST(PackedTimestamp, MovesByMinutesAndBareDaysByWholeDays) {
    const uint32_t new_year = date_to_day_number(1, 1, 2026);
    EXPECT_EQ(packed_timestamp_add_minutes(new_year, -1), date_to_day_number(12, 31, 2025) + 1439);
    EXPECT_EQ(packed_timestamp_add_minutes(new_year, 1440), date_to_day_number(1, 2, 2026));

    const uint32_t bare_day = date_to_day_number(1, 1, 7912);
    // Minutes are rounded down to whole days: 1439 moves a bare day by nothing, -1 by a full day
    // back.
    EXPECT_EQ(packed_timestamp_add_minutes(bare_day, 1439), bare_day);
    EXPECT_EQ(packed_timestamp_add_minutes(bare_day, -1), bare_day - 1);
    // 7910 and 7911 have 365 days each, so 730 days cross from minutes to bare days, and the next
    // check crosses back.
    EXPECT_EQ(packed_timestamp_add_minutes(date_to_day_number(1, 1, 7910), 730 * 1440), bare_day);
    EXPECT_EQ(packed_timestamp_add_minutes(bare_day, -730 * 1440), date_to_day_number(1, 1, 7910));
}

constexpr DateTime morning{
    .year = 2026, .weekday = 4, .day = 1, .hour = 9, .minute = 5, .second = 7, .microsecond = 123'456};

template <class Field>
DateTime morning_with(Field DateTime::*field, uint32_t value) {
    DateTime time = morning;
    time.*field = static_cast<Field>(value);
    return time;
}

std::string format(std::string_view picture, const DateTime& time = morning, size_t size = 64,
                   const DateNameSet& names = english_date_names(), const Collation* collation = nullptr) {
    // The extra byte behind the room is a sentinel, which even a terminator written past the end
    // would change.
    std::string out(size + 1, '#');
    const size_t length = date_format(time, {out.data(), size}, picture, names, collation);
    EXPECT_EQ(out.back(), '#');
    return out.substr(0, length);
}

TEST(DateFormat, FollowsThePicture) {
    struct Case {
        std::string_view picture;
        std::string_view expected;
        DateTime time = morning;
    };
    // The number of letters chooses the form and their case the name's case: Dddd cuts Thursday to
    // Thur, while a year of one or three letters becomes stars. After an hour mm means minutes,
    // elsewhere the month. A marker such as aa turns the hour before it to the 12-hour clock, 15
    // to 03. A capital S drops trailing zeros from the fraction: 12,000 microseconds give 012.
    const Case cases[] = {
        {"Ddd Mmm dd yyyy hh:nn:ss", "Thu Jan 01 2026 09:05:07"},
        {"DDD ddd Dddd Dddddddddd d Dd jjj", "THU thu Thur Thursday 5 1 001"},
        {"mmm Mmmmmmm mm hh:mm", "jan January 01 09:05"},
        {"y yy yyy yyyyy", "* 26 *** 02026"},
        {"fhhEe/iii/uuuuuu", "09/123/123456"},
        {"hh:nn aa AAA a PP", "03:05 pm PM p PM", morning_with(&DateTime::hour, 15)},
        {"hh:nn", "15:05", morning_with(&DateTime::hour, 15)},
        {"hh aa", "12 pm", morning_with(&DateTime::hour, 12)},
        {"hh aapp", "12 am", morning_with(&DateTime::hour, 0)},
        {"ss.sss ssssssss Ssssss", "07.123 123456 123456"},
        {"ss.Ssssss", "07.012", morning_with(&DateTime::microsecond, 12'000)},
        {"ss.sss Sss", "07.000 0", morning_with(&DateTime::microsecond, 500)},
        {"Mmm", "ERR", morning_with(&DateTime::month, 12)},
        {"Dddd", "ERR", morning_with(&DateTime::weekday, 7)},
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.picture, c.time), c.expected) << c.picture;
}

TEST(DateFormat, StopsWhereTheRoomEnds) {
    // The text has 16 characters, so 17 sizes are tried, with cuts inside the name, the number and
    // the stars.
    const std::string whole = "Thu 02026 *** 09";
    for (size_t size = 0; size <= whole.size(); ++size) {
        EXPECT_EQ(format("Ddd yyyyy yyy hh", morning, size), whole.substr(0, size));
    }
}

TEST(DateFormat, WritesAMissingNameAsZero) {
    // Mixed case drops leading zeros, as Dd gives 1 where dd gives 01; hence 0 beside 000.
    EXPECT_EQ(format("Ddd mmm", morning, 64, {}), "0 000");
}

TEST(DateFormat, CountsAndConvertsWholeCharactersOfTheCollation) {
    DateNameSet names;
    names.short_days[4] = "\xE9t\xE9.";
    LocaleCache western;
    EXPECT_EQ(format("DDD DDDD", morning, 64, names, &*CollationStorage{&western}), "\xC9T\xC9. \xC9T\xC9.");
    // Without a collation the ASCII t is converted and the two accented letters stay as they are.
    EXPECT_EQ(format("DDD", morning, 64, names), "\xE9T\xE9.");

    test::set_environment("TWCHARSET", "utf8");
    LocaleCache unicode;
    const CollationStorage collation{&unicode};
    names.months[0] = "J\xC3\xA4nner";
    // Four characters take five bytes, since the umlaut has two. A room of 2 would split it, so J
    // is left alone.
    EXPECT_EQ(format("Mmmm", morning, 64, names, &*collation), "J\xC3\xA4nn");
    EXPECT_EQ(format("Mmmm", morning, 2, names, &*collation), "J");
    // The three-byte character does not fit behind 26 in a room of 4. Output ends there, and the
    // hyphen, which would fit, is not written either.
    EXPECT_EQ(format("yy\xE5\xB9\xB4-", morning, 4, names, &*collation), "26");
}

}  // namespace
}  // namespace qv
