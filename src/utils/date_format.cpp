#include "utils/date_format.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "utils/etc/collation.h"
#include "utils/number_text.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr std::string_view field_letters = "MDYJAHNSIU";
constexpr std::string_view dropped_letters = "FE";
constexpr std::string_view twelve_hour_letters = "AaPp";
constexpr std::string_view name_out_of_range = "ERR";

constexpr size_t short_run = 2;
constexpr size_t abbreviation_run = 3;
constexpr size_t fraction_digits = 6;

constexpr uint32_t noon = 12;
constexpr uint32_t years_per_century = 100;
constexpr uint32_t microseconds_per_millisecond = 1000;

enum class case_mode : uint8_t { upper, lower, unchanged };

bool contains(std::string_view letters, char letter) {
    return letters.find(letter) != std::string_view::npos;
}

// A run of one letter in the picture.
struct Field {
    explicit Field(std::string_view picture) : letter{ascii_upper(picture.front())} {
        while (length < picture.size() && ascii_upper(picture[length]) == letter) ++length;
        const std::string_view run = picture.substr(0, length);
        if (run.find_first_not_of(run.front()) == std::string_view::npos) {
            letter_case = run.front() == letter ? case_mode::upper : case_mode::lower;
        }
        padded = length == 1 || run[0] == run[1];
    }

    char letter;
    size_t length = 1;
    case_mode letter_case = case_mode::unchanged;
    bool padded = true;
};

class DateWriter {
public:
    DateWriter(const DateTime& time, std::span<char> out, const DateNameSet& names, const Collation* collation)
        : time_{time}, room_{out}, names_{names}, collation_{collation} {}

    // Returns the room that is left.
    size_t write(std::string_view picture) {
        twelve_hours_ = picture.find_first_of(twelve_hour_letters) != std::string_view::npos;
        while (!picture.empty() && !room_.empty()) {
            const char letter = ascii_upper(picture.front());
            if (contains(dropped_letters, letter) || (letter == 'P' && !afternoon())) {
                picture.remove_prefix(1);
            } else if (contains(field_letters, letter) || letter == 'P') {
                const Field field{picture};
                put_field(field);
                picture.remove_prefix(field.length);
            } else {
                const std::string_view literal = first_char(picture);
                if (!put_char(literal, case_mode::unchanged)) break;
                after_colon_ = literal == ":";
                picture.remove_prefix(literal.size());
            }
        }
        return room_.size();
    }

private:
    [[nodiscard]] bool afternoon() const { return time_.hour >= noon; }

    [[nodiscard]] uint32_t shown_hour() const {
        if (!twelve_hours_) return time_.hour;
        if (time_.hour == 0) return noon;
        return time_.hour > noon ? time_.hour - noon : time_.hour;
    }

    void put_field(const Field& field) {
        const bool is_short = field.length <= short_run;
        switch (field.letter) {
            case 'Y': return put_number(field, is_short ? time_.year % years_per_century : time_.year);
            case 'M': return after_colon_ ? put_number(field, time_.minute) : put_month(field);
            case 'D': return put_day(field);
            case 'J': return put_number(field, time_.day_of_year + 1U);
            case 'H': return put_number(field, shown_hour());
            case 'N': return put_number(field, time_.minute);
            case 'S': return std::exchange(seconds_seen_, true) ? put_fraction(field) : put_number(field, time_.second);
            case 'I': return put_number(field, time_.microsecond / microseconds_per_millisecond);
            case 'U': return put_number(field, time_.microsecond);
            case 'A': return put_name(field, (is_short ? names_.short_am_pm : names_.am_pm)[afternoon() ? 1 : 0]);
            default: return put_name(field, names_.short_am_pm.back());
        }
    }

    void put_month(const Field& field) {
        if (field.length <= short_run) return put_number(field, time_.month + 1U);
        put_name(field, name_at(field.length == abbreviation_run ? names_.short_months : names_.months, time_.month));
    }

    void put_day(const Field& field) {
        if (field.length == 1) return put_number(field, time_.weekday + 1U);
        if (field.length == short_run) return put_number(field, time_.day);

        const std::string_view abbreviation = name_at(names_.short_days, time_.weekday);
        const size_t whole = collation_ != nullptr ? collation_->char_count(abbreviation) : abbreviation.size();
        if (field.length == abbreviation_run || field.length == whole) return put_name(field, abbreviation, whole);
        put_name(field, name_at(names_.days, time_.weekday));
    }

    // Mixed case, which elsewhere drops the leading zeros, drops the trailing ones here.
    void put_fraction(Field field) {
        uint32_t fraction = time_.microsecond;
        for (size_t digits = fraction_digits; digits > field.length; --digits) fraction /= decimal_radix;
        field.length = std::min(field.length, fraction_digits);
        if (!field.padded && fraction != 0) {
            for (; fraction % decimal_radix == 0 && field.length > 1; fraction /= decimal_radix) --field.length;
            field.padded = true;
        }
        put_number(field, fraction);
    }

    void put_number(const Field& field, uint32_t value) {
        const NumberText text = uint32_to_text(value);
        const std::string_view digits = text.view();
        if (digits.size() > field.length) return repeat('*', field.length);
        if (field.padded) repeat('0', field.length - digits.size());
        for (const char digit : digits) repeat(digit, 1);
    }

    void put_name(const Field& field, std::string_view name) { put_name(field, name, field.length); }

    void put_name(const Field& field, std::string_view name, size_t width) {
        if (name.empty()) return put_number(field, 0);
        for (; width != 0 && !name.empty(); --width) {
            const std::string_view character = first_char(name);
            if (!put_char(character, field.letter_case)) break;
            name.remove_prefix(character.size());
        }
    }

    // False, with nothing written, when the whole character does not fit.
    bool put_char(std::string_view character, case_mode letter_case) {
        if (character.size() > room_.size()) return false;
        size_t written = character.size();
        if (letter_case == case_mode::unchanged) {
            std::ranges::copy(character, room_.begin());
        } else if (collation_ == nullptr) {
            room_.front() = letter_case == case_mode::upper ? ascii_upper(character[0]) : ascii_lower(character[0]);
        } else {
            written = letter_case == case_mode::upper ? collation_->upper_char(room_, character)
                                                      : collation_->lower_char(room_, character);
        }
        room_ = room_.subspan(written);
        return true;
    }

    void repeat(char byte, size_t count) {
        const size_t fitting = std::min(count, room_.size());
        std::fill_n(room_.begin(), fitting, byte);
        room_ = room_.subspan(fitting);
    }

    [[nodiscard]] std::string_view first_char(std::string_view text) const {
        return collation_ != nullptr ? collation_->first_char(text) : text.substr(0, 1);
    }

    static std::string_view name_at(std::span<const std::string> names, size_t index) {
        return index < names.size() ? names[index] : name_out_of_range;
    }

    const DateTime& time_;
    std::span<char> room_;
    const DateNameSet& names_;
    const Collation* collation_;
    bool twelve_hours_ = false;
    bool after_colon_ = false;
    bool seconds_seen_ = false;
};

}  // namespace

size_t date_format(const DateTime& time, std::span<char> out, std::string_view picture, const DateNameSet& names,
                   const Collation* collation) {
    return out.size() - DateWriter{time, out, names, collation}.write(picture);
}

}  // namespace qv
