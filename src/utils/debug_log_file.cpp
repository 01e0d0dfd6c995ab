#include "utils/debug_log_file.h"

#include <array>

#include "utils/date_format.h"
#include "utils/os/clock.h"
#include "utils/strings.h"

namespace qv {
namespace {

constexpr std::string_view date_picture = "Ddd Mmm dd yyyy hh:nn:ss";
constexpr size_t max_date_length = 27;
constexpr std::string_view time_picture = "hh:nn:ss";
constexpr size_t max_time_length = 10;

}  // namespace

bool DebugLogFile::write_line(std::string_view text, uint32_t connection_number, const DateNameSet& names,
                              const Collation* collation) {
    const Locked guard{lock_};
    const DateTime now = time_local_now();

    if (!file_) {
        file_ = file_open(path_.c_str(), {file_mode::write, file_mode::append, file_mode::create, file_mode::text});
        if (!file_) return false;
        std::array<char, max_date_length> date{};
        put("\n");
        put({date.data(), date_format(now, date, date_picture, names, collation)});
        put("\n");
    }

    std::array<char, max_time_length> time{};
    std::array<char, sizeof " [4294967295] "> label{" "};
    if (connection_number != 0) str_printf(label, " [%5u] ", connection_number);
    put({time.data(), date_format(now, time, time_picture, names, collation)});
    put(label.data());
    put(text);
    if (!text.ends_with('\n')) put("\n");
    return true;
}

void DebugLogFile::put(std::string_view text) const {
    // A log that cannot be written must not disturb the connection.
    static_cast<void>(file_write(file_, text));
}

}  // namespace qv
