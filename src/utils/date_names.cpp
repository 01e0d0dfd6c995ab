#include "utils/date_names.h"

#include "utils/message_ids.h"
#include "utils/message_source.h"

namespace qv {
namespace {

template <class... Numbers>
std::array<std::string, sizeof...(Numbers)> load_texts(const MessageSource& source, Numbers... numbers) {
    const auto load = [&](msg number) {
        MessageBuffer text;
        return std::string{text.data(), source.get_text(number, text)};
    };
    return {load(numbers)...};
}

}  // namespace

DateNameSet english_date_names() {
    return {
        .days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        .short_days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        .months = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
                   "November", "December"},
        .short_months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        .am_pm = {"am", "pm"},
        .short_am_pm = {"am", "pm"},
    };
}

void date_names_load(DateNames& names, const MessageSource& source) {
    names.localised = {
        .days = load_texts(source, msg::day_sunday, msg::day_monday, msg::day_tuesday, msg::day_wednesday,
                           msg::day_thursday, msg::day_friday, msg::day_saturday),
        .short_days = load_texts(source, msg::short_day_sun, msg::short_day_mon, msg::short_day_tue, msg::short_day_wed,
                                 msg::short_day_thu, msg::short_day_fri, msg::short_day_sat),
        .months = load_texts(source, msg::month_january, msg::month_february, msg::month_march, msg::month_april,
                             msg::month_may, msg::month_june, msg::month_july, msg::month_august, msg::month_september,
                             msg::month_october, msg::month_november, msg::month_december),
        .short_months =
            load_texts(source, msg::short_month_jan, msg::short_month_feb, msg::short_month_mar, msg::short_month_apr,
                       msg::short_month_may, msg::short_month_jun, msg::short_month_jul, msg::short_month_aug,
                       msg::short_month_sep, msg::short_month_oct, msg::short_month_nov, msg::short_month_dec),
        .am_pm = load_texts(source, msg::time_am, msg::time_pm),
        .short_am_pm = load_texts(source, msg::short_time_am, msg::short_time_pm),
    };
}

void date_names_unload(DateNames& names) {
    names.localised = {};
}

}  // namespace qv
